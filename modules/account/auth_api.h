#pragma once

#include "core/network/http_client.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace halvane {

// The version header every request carries, and the value the service answers in.
inline constexpr char kAuthApiVersionHeader[] = "X-Supabase-Api-Version";
inline constexpr char kAuthApiVersion[] = "2024-01-01";
// "X-Client-Info": the auth client's own name and version.
inline constexpr char kAuthClientInfo[] = "halvane-auth/1.0.0";

// The wire protocol of the hosted authentication and database service, one blocking call per
// operation (keep it off the UI thread). Paths are below the auth endpoint (origin + "/auth/v1")
// or the REST endpoint (origin + "/rest/v1"). Bodies and replies are JSON.
//
// Every request carries "X-Client-Info", "user-agent", "apikey" (the anonymous key),
// "X-Supabase-Api-Version" and "Authorization": "Bearer " + the anonymous key for signup, token
// and recover, + the session's access token for the rest. A refusal (any status but 2xx) raises
// AuthError with the reply's "msg", else "message", "error_description" or "error", and its
// "code" (when the reply carries the version header) or "error_code"; a request that cannot be
// made raises AuthError with status 0.
class AuthApi
{
public:
    struct Endpoints
    {
        QString authUrl;
        QString restUrl;
        QString anonymousApiKey;
        // clientIdentityString(), computed once at set-up.
        QString userAgent;
    };

    explicit AuthApi(Endpoints endpoints);

    const Endpoints &endpoints() const { return m_endpoints; }

    // POST /signup?redirect_to=R {email, password, data: {}, code_challenge, code_challenge_method: "s256"}
    // -> the new user (awaiting confirmation) or, without confirmation, a session.
    nlohmann::json signUp(const QString &email, const QString &password, const QString &redirectTo,
        const QString &codeChallenge) const;
    // POST /token?grant_type=password {email, password} -> session
    nlohmann::json signInWithPassword(const QString &email, const QString &password) const;
    // POST /token?grant_type=refresh_token {refresh_token} -> session (the refresh token rotates)
    nlohmann::json refreshSession(const QString &refreshToken) const;
    // POST /token?grant_type=pkce {auth_code, code_verifier} -> session
    nlohmann::json exchangeCode(const QString &authCode, const QString &codeVerifier) const;
    // POST /recover?redirect_to=R {email, code_challenge, code_challenge_method: "s256"} -> {}
    void recover(const QString &email, const QString &redirectTo, const QString &codeChallenge) const;
    // GET /user -> user
    nlohmann::json getUser(const QString &accessToken) const;
    // PUT /user {password?, data} -> user
    nlohmann::json updateUser(const QString &accessToken, const nlohmann::json &body) const;
    // POST /logout?scope=global -> 204
    void logout(const QString &accessToken) const;
    // POST /logout?scope=local: ends only that token's session.
    void logoutLocal(const QString &accessToken) const;
    // POST /factors {friendly_name, factor_type: "totp", issuer} -> {id, type, friendly_name, totp: {qr_code,
    // secret, uri}}
    nlohmann::json enrollTotp(
        const QString &accessToken, const QString &friendlyName, const QString &issuer) const;
    // POST /factors/{id}/challenge {factorId} -> {id, type, expires_at}
    nlohmann::json challengeFactor(const QString &accessToken, const QString &factorId) const;
    // POST /factors/{id}/verify {challenge_id, code} -> session at aal2
    nlohmann::json verifyFactor(const QString &accessToken, const QString &factorId,
        const QString &challengeId, const QString &code) const;
    // DELETE /factors/{id} -> {id}
    nlohmann::json unenrollFactor(const QString &accessToken, const QString &factorId) const;

    // A request of the database client: POST /rest/v1/rpc/{name} with the arguments as body.
    // "apikey" and "Authorization" are added only when the given headers lack them; the bearer
    // is the access token when there is one, else the anonymous key. Refusals raise AuthError.
    HttpResponse rpc(const QString &name, const nlohmann::json &arguments, HttpHeaders headers,
        const std::optional<QString> &accessToken) const;

    // The REST headers: the given ones, plus the fixed ones and apikey/Authorization when absent.
    HttpHeaders restHeaders(HttpHeaders headers, const std::optional<QString> &accessToken) const;

    // The S256 challenge of a PKCE verifier: base64url of its SHA-256, without padding.
    static QString codeChallenge(const QString &verifier);
    // A new PKCE verifier: 112 hexadecimal characters of random bytes.
    static QString newCodeVerifier();

private:
    nlohmann::json call(const QByteArray &method, const QString &pathAndQuery, const QString &bearer,
        const std::optional<nlohmann::json> &body) const;

    Endpoints m_endpoints;
};

} // namespace halvane
