#include "account/auth_api.h"

#include "account/auth_error.h"
#include "account/auth_reply.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUrl>

namespace halvane {

namespace {

using Json = nlohmann::json;

QString errorMessage(const Json &reply, const QByteArray &raw)
{
    for (const char *key : { "msg", "message", "error_description", "error" }) {
        const auto it = reply.is_object() ? reply.find(key) : reply.end();
        if (reply.is_object() && it != reply.end() && it->is_string() && !it->get<std::string>().empty())
            return boundedErrorText(QString::fromStdString(it->get<std::string>()));
    }
    return raw.isEmpty() ? QStringLiteral("Unknown error")
                         : boundedErrorText(QString::fromUtf8(raw.left(200)));
}

QString errorCode(const Json &reply, bool versioned)
{
    if (!reply.is_object())
        return {};
    if (versioned && reply.contains("code") && reply["code"].is_string())
        return QString::fromStdString(reply["code"].get<std::string>());
    if (reply.contains("error_code") && reply["error_code"].is_string())
        return QString::fromStdString(reply["error_code"].get<std::string>());
    return {};
}

bool hasHeader(const HttpHeaders &headers, const QByteArray &name)
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

AuthError tooLarge(int status)
{
    return AuthError(
        QStringLiteral("The service's reply is too large"), status, QStringLiteral("reply_too_large"));
}

// The reply is read only up to kMaxAuthReplyBytes; a longer one is refused as it arrives.
HttpResponse sendOrRaise(const HttpRequest &request)
{
    HttpClient client;
    HttpResponse response;
    bool overLimit = false;
    HttpCallbacks callbacks;
    callbacks.onHead = [&](const HttpResponse &head) {
        response.status = head.status;
        response.headers = head.headers;
        bool known = false;
        const qint64 length = head.header("content-length").trimmed().toLongLong(&known);
        if (known && length > kMaxAuthReplyBytes)
            overLimit = true;
    };
    callbacks.bodySink = [&](const char *data, qsizetype size) {
        if (overLimit || response.body.size() + size > kMaxAuthReplyBytes) {
            overLimit = true;
            return false;
        }
        response.body.append(data, size);
        return true;
    };
    try {
        const HttpResponse head = client.send(request, callbacks);
        response.status = head.status;
        response.headers = head.headers;
    } catch (const HttpError &error) {
        if (overLimit)
            throw tooLarge(response.status);
        // The service could not be reached: an auth error the caller may retry.
        throw AuthError(error.message(), 0, QStringLiteral("network"));
    }
    if (overLimit)
        throw tooLarge(response.status);
    if (response.status < 200 || response.status >= 300) {
        const Json reply = parseAuthReply(response.body).value_or(Json());
        const bool versioned = response.header(kAuthApiVersionHeader) == QByteArray(kAuthApiVersion);
        throw AuthError(errorMessage(reply, response.body), response.status, errorCode(reply, versioned));
    }
    return response;
}

QString withRedirect(const QString &path, const QString &redirectTo)
{
    if (redirectTo.isEmpty())
        return path;
    return path + QStringLiteral("?redirect_to=") + QString::fromLatin1(QUrl::toPercentEncoding(redirectTo));
}

} // namespace

AuthApi::AuthApi(Endpoints endpoints)
    : m_endpoints(std::move(endpoints))
{ }

Json AuthApi::call(const QByteArray &method, const QString &pathAndQuery, const QString &bearer,
    const std::optional<Json> &body) const
{
    HttpRequest request;
    request.method = method;
    request.url = (m_endpoints.authUrl + pathAndQuery).toUtf8();
    request.addUserAgent = false;
    request.timeout = std::chrono::seconds(60);
    request.headers = {
        { "X-Client-Info", kAuthClientInfo },
        { "user-agent", m_endpoints.userAgent.toUtf8() },
        { "apikey", m_endpoints.anonymousApiKey.toUtf8() },
        { kAuthApiVersionHeader, kAuthApiVersion },
        { "Authorization", "Bearer " + bearer.toUtf8() },
    };
    if (body) {
        request.headers.append(
            QPair<QByteArray, QByteArray>("Content-Type", QByteArray("application/json;charset=UTF-8")));
        request.body = QByteArray::fromStdString(body->dump());
    }
    const HttpResponse response = sendOrRaise(request);
    if (response.body.isEmpty())
        return Json::object();
    if (!jsonNestingWithin(response.body))
        throw AuthError(QStringLiteral("The service's reply is nested too deeply"), response.status,
            QStringLiteral("malformed_reply"));
    std::optional<Json> reply = parseAuthReply(response.body);
    if (!reply)
        throw AuthError(QStringLiteral("The service's reply is not JSON"), response.status);
    return std::move(*reply);
}

Json AuthApi::signUp(const QString &email, const QString &password, const QString &redirectTo,
    const QString &codeChallenge) const
{
    Json body { { "email", email.toStdString() }, { "password", password.toStdString() },
        { "data", Json::object() }, { "gotrue_meta_security", Json::object() },
        { "code_challenge", codeChallenge.toStdString() }, { "code_challenge_method", "s256" } };
    return call(
        "POST", withRedirect(QStringLiteral("/signup"), redirectTo), m_endpoints.anonymousApiKey, body);
}

Json AuthApi::signInWithPassword(const QString &email, const QString &password) const
{
    Json body { { "email", email.toStdString() }, { "password", password.toStdString() },
        { "gotrue_meta_security", Json::object() } };
    return call("POST", QStringLiteral("/token?grant_type=password"), m_endpoints.anonymousApiKey, body);
}

Json AuthApi::refreshSession(const QString &refreshToken) const
{
    return call("POST", QStringLiteral("/token?grant_type=refresh_token"), m_endpoints.anonymousApiKey,
        Json { { "refresh_token", refreshToken.toStdString() } });
}

Json AuthApi::exchangeCode(const QString &authCode, const QString &codeVerifier) const
{
    return call("POST", QStringLiteral("/token?grant_type=pkce"), m_endpoints.anonymousApiKey,
        Json { { "auth_code", authCode.toStdString() }, { "code_verifier", codeVerifier.toStdString() } });
}

void AuthApi::recover(const QString &email, const QString &redirectTo, const QString &codeChallenge) const
{
    Json body { { "email", email.toStdString() }, { "code_challenge", codeChallenge.toStdString() },
        { "code_challenge_method", "s256" }, { "gotrue_meta_security", Json::object() } };
    call("POST", withRedirect(QStringLiteral("/recover"), redirectTo), m_endpoints.anonymousApiKey, body);
}

Json AuthApi::getUser(const QString &accessToken) const
{
    return call("GET", QStringLiteral("/user"), accessToken, std::nullopt);
}

Json AuthApi::updateUser(const QString &accessToken, const Json &body) const
{
    return call("PUT", QStringLiteral("/user"), accessToken, body);
}

void AuthApi::logout(const QString &accessToken) const
{
    call("POST", QStringLiteral("/logout?scope=global"), accessToken, std::nullopt);
}

void AuthApi::logoutLocal(const QString &accessToken) const
{
    call("POST", QStringLiteral("/logout?scope=local"), accessToken, std::nullopt);
}

Json AuthApi::enrollTotp(const QString &accessToken, const QString &friendlyName, const QString &issuer) const
{
    Json body { { "friendly_name", friendlyName.toStdString() }, { "factor_type", "totp" },
        { "issuer", issuer.toStdString() } };
    return call("POST", QStringLiteral("/factors"), accessToken, body);
}

Json AuthApi::challengeFactor(const QString &accessToken, const QString &factorId) const
{
    return call("POST",
        QStringLiteral("/factors/%1/challenge").arg(QString::fromLatin1(QUrl::toPercentEncoding(factorId))),
        accessToken, Json { { "factorId", factorId.toStdString() } });
}

Json AuthApi::verifyFactor(const QString &accessToken, const QString &factorId, const QString &challengeId,
    const QString &code) const
{
    return call("POST",
        QStringLiteral("/factors/%1/verify").arg(QString::fromLatin1(QUrl::toPercentEncoding(factorId))),
        accessToken, Json { { "challenge_id", challengeId.toStdString() }, { "code", code.toStdString() } });
}

Json AuthApi::unenrollFactor(const QString &accessToken, const QString &factorId) const
{
    return call("DELETE",
        QStringLiteral("/factors/%1").arg(QString::fromLatin1(QUrl::toPercentEncoding(factorId))),
        accessToken, std::nullopt);
}

HttpHeaders AuthApi::restHeaders(HttpHeaders headers, const std::optional<QString> &accessToken) const
{
    const QByteArray token = (accessToken ? *accessToken : m_endpoints.anonymousApiKey).toUtf8();
    if (!hasHeader(headers, "apikey"))
        headers.append(
            QPair<QByteArray, QByteArray>("apikey", QByteArray(m_endpoints.anonymousApiKey.toUtf8())));
    if (!hasHeader(headers, "Authorization"))
        headers.append(QPair<QByteArray, QByteArray>("Authorization", QByteArray("Bearer " + token)));
    if (!hasHeader(headers, "X-Client-Info"))
        headers.append(QPair<QByteArray, QByteArray>("X-Client-Info", QByteArray(kAuthClientInfo)));
    if (!hasHeader(headers, "user-agent"))
        headers.append(
            QPair<QByteArray, QByteArray>("user-agent", QByteArray(m_endpoints.userAgent.toUtf8())));
    return headers;
}

HttpResponse AuthApi::rpc(const QString &name, const Json &arguments, HttpHeaders headers,
    const std::optional<QString> &accessToken) const
{
    HttpRequest request;
    request.method = "POST";
    request.url
        = (m_endpoints.restUrl + QStringLiteral("/rpc/") + QString::fromLatin1(QUrl::toPercentEncoding(name)))
              .toUtf8();
    request.addUserAgent = false;
    request.timeout = std::chrono::seconds(60);
    headers.append(QPair<QByteArray, QByteArray>("Content-Type", QByteArray("application/json")));
    headers.append(QPair<QByteArray, QByteArray>("Content-Profile", QByteArray("public")));
    request.headers = restHeaders(std::move(headers), accessToken);
    request.body = QByteArray::fromStdString(arguments.dump());
    return sendOrRaise(request);
}

QString AuthApi::codeChallenge(const QString &verifier)
{
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString AuthApi::newCodeVerifier()
{
    QByteArray bytes(56, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toHex());
}

} // namespace halvane
