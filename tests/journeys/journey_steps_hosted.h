#pragma once

#include "journey_app.h"

#include "support/auth_standin_peer.h"

#include <QJsonObject>
#include <QStringList>

namespace halvane::test {

// A confirmed hosted account with a verified TOTP factor, made through the stand-in's HTTP API
// with curl (as another device would): its password and the factor's base32 secret.
struct HostedAccount
{
    QString email;
    QString password;
    QString userId;
    QString totpSecret;
};
HostedAccount makeMfaAccount(const AuthStandInPeer &peer, const char *hint);

// One call of the stand-in's HTTP API by curl (headers and body on its standard input, never on
// the command line): the reply's JSON object, {"status": N} added. Fails the test on a curl error.
QJsonObject curlJson(
    const QString &method, const QString &url, const QStringList &headers, const QJsonObject &body = {});

// The application's hosted service, its API and its storage are the stand-in's; for the
// JourneyApps made after this.
void useHostedStandIns(const AuthStandInPeer &peer);

// From the first screen through e-mail, password and the MFA screen (an oathtool code) to the
// hosted storage's root listing; the storage-ready notice, when it comes, is hidden. Fails the
// calling test and gives false where a step does not come.
bool signInWithMfaFromFirstScreen(JourneyApp &app, const HostedAccount &account);

// Answers the storage-ready notice with "Hide" when it shows within the time; whether it showed.
bool hideStorageReadyNotice(JourneyApp &app, int timeoutMs);

// The names `aws s3 ls` gives for the hosted bucket's root on the storage stand-in, with
// s3rver's own key (folders with their "/"), sorted.
QStringList hostedRootNames(const AuthStandInPeer &peer);
// Waits until the listing on screen shows those names (folders compared with their "/").
bool listingShows(JourneyApp &app, const QStringList &expected, QStringList *shown = nullptr);

// The stand-in's requests with that method and path (auth service and API), in order.
QList<QJsonObject> authRequests(const AuthStandInPeer &peer, const QString &method, const QString &path);
QList<QJsonObject> apiRequests(const AuthStandInPeer &peer, const QString &method, const QString &path);

} // namespace halvane::test
