#pragma once

#include "account/hosted_auth_client.h"
#include "profiles/storage_profile.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>

namespace halvane {

class HostedAuth;
class ProfileController;

// The fixed prefix of the hosted storage's access key id; the session id follows it.
inline constexpr char kHostedKeyIdPrefix[] = "quarn-";
inline constexpr char kHostedBucketName[] = "bucket";

// The hosted storage profile follows the account's session: its S3 access key id is made from the
// session id and its secret is the session's refresh token. Runs on the UI thread.
class HostedProfileSync : public QObject
{
    Q_OBJECT

public:
    struct Hooks
    {
        // Makes or updates the profile's rclone remote (ensureRcloneRemoteForProfileAsync).
        std::function<QFuture<void>(const StorageProfile &profile)> ensureRcloneRemote;
        std::function<void(const QString &message)> showLoadingOverlay;
        std::function<void()> hideLoadingOverlay;
    };

    HostedProfileSync(ProfileController &profiles, QString hostedStorageEndpoint, Hooks hooks, QObject *parent = nullptr);

    // The second step of every saved session: rotates the stored hosted profile's keyId, secret,
    // access token, endpoint and e-mail, and the current profile when it is that one. A session
    // saved before the hosted profile exists changes nothing. Fails when the access token is not
    // a readable signed web token with "session_id", when a matched profile's refresh token is
    // missing, and with the store's errors.
    QFuture<void> updateFromSavedSession(const QString &sessionJson);

    // After a completed sign-in: creates or updates the hosted profile from the client's current
    // session and switches to it (which opens the file browser). Failures are logged, not thrown;
    // a call while one runs returns at once.
    QFuture<void> handleLoginManaged(HostedAuth &auth, AuthChangeEvent event);

    bool loginInProgress() const { return m_loginInProgress; }
    void setHostedStorageEndpoint(const QString &endpoint) { m_endpoint = endpoint; }

private:
    ProfileController &m_profiles;
    QString m_endpoint;
    Hooks m_hooks;
    bool m_loginInProgress = false;
};

// The hosted profile's e-mail by the save-time rules: the "email" of the first identity whose
// provider is "email", else the user_metadata "email"; none when both are missing.
std::optional<QString> hostedEmailFromUser(const nlohmann::json &user);

} // namespace halvane
