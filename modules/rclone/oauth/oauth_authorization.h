#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

namespace halvane {

class RcloneBridge;

// Where a browser sign-in starts: rclone's configuration dialogue brought to the step that takes
// the authorisation code, and the provider's authorisation address.
struct RcloneOAuthStart
{
    QString continuationState; // "*oauth-do,..." : the step that exchanges the code
    QString authorizationUrl; // the provider's page, with our redirect address and state in it
    QString expectedState; // the "state" the redirect must carry back
};

// The dialogue state with its first "*oauth-islocal" made "*oauth-do".
QString oauthDoState(const QString &state);

// The arguments of the "rclone authorize" command that rclone's help text names for the remote:
// the type, and the settings blob when the remote has settings of its own.
struct RcloneAuthorizeArguments
{
    QString type;
    std::optional<QString> settings;
};
std::optional<RcloneAuthorizeArguments> parseAuthorizeArguments(const QString &help);

// The settings blob (base64 of a JSON object of texts) as rclone's environment variables for the
// type ("RCLONE_DRIVE_CLIENT_SECRET"); nothing when it is not such a blob.
std::optional<QMap<QString, QString>> authorizeSettingsAsEnvironment(const QString &type, const QString &settings);

// The "state" query value of an authorisation address.
QString authorizationUrlState(const QString &url);

// Blocking: creates the remote with the given parameters (or, to sign in again, updates it)
// without questions, walks its
// dialogue to the sign-in step, and fetches the authorisation address. rclone 1.60 has no call
// for that address; it forms it only inside its own redirect catcher, so a short-lived
// "rclone authorize" (told not to open a browser) is asked for it and stopped at once, before any
// code exists. Throws RcloneError, also for a back end that does not sign in through a website.
RcloneOAuthStart startRcloneOAuth(RcloneBridge &bridge, const QString &type, const QString &remoteName,
    bool update, const QJsonObject &parameters = {});

// Blocking: hands the code to the "*oauth-do" step, which exchanges it for a token, then answers
// the dialogue's remaining questions with their defaults. Throws RcloneError.
void finishRcloneOAuth(RcloneBridge &bridge, const QString &type, const QString &remoteName, bool update,
    const QString &continuationState, const QString &code);

} // namespace halvane
