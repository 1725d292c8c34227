#pragma once

#include "account/hosted_api_types.h"
#include "core/network/http_client.h"
#include "core/util/clock.h"
#include "profiles/storage_profile.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace halvane {

class HostedAuth;
class ProfileController;
class StorageStatsController;

// The maker's REST API (everything but share links): S3 access keys of the hosted storage,
// sessions of the hosted account, the account's usage and the replication info. Each operation
// is one request under "<origin>/api/" with the hosted session's access token as bearer, sent on
// the thread pool; futures complete on this object's (the UI) thread.
//
// Tokens: an access token past its expiry is not sent as is; when the auth client holds a session
// of the same user it is refreshed through that client first (which also rotates the token stored
// in the hosted profile). An unset token fails with "Missing access token" before any request.
//
// Status: the two listings accept exactly 200 ("Invalid status code: N"), the rest any 2xx.
//
// The futures' steps never need this object, so a request still running when it is torn down
// ends without it.
class HostedApi : public QObject
{
    Q_OBJECT

public:
    struct Dependencies
    {
        QString apiOrigin;
        ProfileController *profiles = nullptr;
        // For the sessions listing and token refresh; without it tokens are sent as they are.
        HostedAuth *auth = nullptr;
        Clock *clock = &systemClock();
        // Whole-request limit.
        std::chrono::milliseconds timeout { std::chrono::seconds(30) };
    };

    explicit HostedApi(Dependencies dependencies, QObject *parent = nullptr);

    const QString &apiOrigin() const { return m_dependencies.apiOrigin; }

    // GET /api/keys ("Authorization"): the reply's "keys".
    QFuture<QList<HostedAccessKey>> listHostedAccessKeys(const std::optional<QString> &token);
    // POST /api/keys ("authorization") with {"accessType"} and "bucketName"/"keyName" when given:
    // the new key with its secret.
    QFuture<HostedAccessKey> createHostedAccessKey(const std::optional<QString> &token, AccessType accessType,
        const std::optional<QString> &bucketName, const std::optional<QString> &keyName);
    // DELETE /api/keys/<id>
    QFuture<void> deleteHostedAccessKey(const std::optional<QString> &token, const QString &accessKeyId);

    // GET /api/sessions with the auth client's current session ("Missing access token" without).
    QFuture<QList<AccountSession>> listAccountSessions();
    // DELETE /api/session/<id> with the current profile's token.
    QFuture<void> deleteAccountSession(const QString &sessionId);

    // GET /api/account with the current profile's token: stores the quota in the profile and,
    // while it is still current, the usage figures with the fetch time. Busy is set on the
    // controller for the whole run and cleared on every path; failures are passed on.
    QFuture<void> fetchAccountUsage(StorageStatsController &stats);
    // fetchAccountUsage for a current hosted profile whose figures are stale; else nothing.
    QFuture<void> refreshAccountUsageIfStale(StorageStatsController &stats);
    // Stale: no profile, no fetch time, or more than 300 s since it (exactly 300 s is fresh).
    static bool accountUsageIsStale(const std::optional<StorageProfile> &profile, qint64 nowSeconds);

    // GET /api/get-replication-info ("content-type" and "authorization") with the profile's token:
    // the account's replication name and when it expires. Used by the replication receiver.
    QFuture<HostedReplicationInfo> fetchReplicationInfo(const StorageProfile &profile);

    // The first stored profile with managedUserId (read from the store on a worker), or none.
    QFuture<std::optional<StorageProfile>> findStoredManagedProfile();

private:
    QFuture<QString> usableToken(const std::optional<QString> &token);
    QFuture<QString> sessionToken();
    QFuture<HttpResponse> send(const QByteArray &method, const QString &path, const QFuture<QString> &token,
        const QByteArray &authorizationName, HttpHeaders headers = {}, const QByteArray &body = {});
    QFuture<nlohmann::json> sendForObject(const QByteArray &method, const QString &path,
        const QFuture<QString> &token, const QByteArray &authorizationName, bool exactly200,
        HttpHeaders headers = {}, const QByteArray &body = {});

    Dependencies m_dependencies;
};

} // namespace halvane
