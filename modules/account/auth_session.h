#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

namespace halvane {

// A text that cannot be taken as a session, or a token that is not a readable signed web token.
class AuthSessionError : public std::runtime_error
{
public:
    explicit AuthSessionError(const QString &message)
        : std::runtime_error(message.toStdString())
    { }
};

// The payload of a signed web token (three base64url parts), decoded without checking the
// signature; none when the token is not of that form or its payload is not a JSON object.
std::optional<nlohmann::json> decodeJwtPayload(const QString &token);

// One signed-in session of the hosted service, in the JSON form the client stores under
// "auth_session_key": "access_token", "expires_in", "expires_at", "refresh_token", "token_type",
// "provider_token", "provider_refresh_token" and "user" (with its 23 keys, identities and factors).
// A value: holds the tokens, so it is never logged or shown.
class AuthSession
{
public:
    // From a token reply of the service; expires_at is worked out from expires_in when missing.
    // Throws AuthSessionError when access_token, refresh_token or expires_in is missing.
    static AuthSession fromTokenReply(const nlohmann::json &reply, qint64 nowSeconds);
    // From the stored text; throws AuthSessionError when it is not a session.
    static AuthSession fromJsonText(const QString &text);

    QString toJsonText() const;
    const nlohmann::ordered_json &json() const { return m_json; }

    QString accessToken() const;
    QString refreshToken() const;
    // Seconds since the epoch.
    qint64 expiresAt() const;
    const nlohmann::ordered_json &user() const { return m_json.at("user"); }
    QString userId() const;
    // The user's "email", empty when none.
    QString userEmail() const;
    // The access token's claim; throws AuthSessionError when it is missing or unreadable.
    QString sessionIdClaim() const;
    // The access token's "aal" claim, empty when none.
    QString assuranceLevel() const;

    // Whether the access token has expired at that moment (milliseconds since the epoch).
    bool isExpired(qint64 nowMs) const { return expiresAt() * 1000 <= nowMs; }

    // A copy with the user object replaced (after a user update).
    AuthSession withUser(const nlohmann::json &user) const;

private:
    explicit AuthSession(nlohmann::ordered_json json);
    nlohmann::ordered_json m_json;
};

// The user object in the client's key order, missing keys as null.
nlohmann::ordered_json normalizedUser(const nlohmann::json &user);

} // namespace halvane
