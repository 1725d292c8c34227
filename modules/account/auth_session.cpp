#include "account/auth_session.h"

#include "account/auth_reply.h"

#include <QByteArray>
#include <QStringList>

#include <cmath>

namespace halvane {

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

OrderedJson pick(const Json &source, std::initializer_list<const char *> keys)
{
    OrderedJson out = OrderedJson::object();
    for (const char *key : keys) {
        const auto it = source.is_object() ? source.find(key) : source.end();
        out[key] = (source.is_object() && it != source.end()) ? OrderedJson(*it) : OrderedJson(nullptr);
    }
    return out;
}

OrderedJson pickEach(const Json &source, const char *key, std::initializer_list<const char *> keys)
{
    const auto it = source.find(key);
    if (it == source.end() || !it->is_array())
        return key == std::string("identities") ? OrderedJson::array() : OrderedJson(nullptr);
    OrderedJson out = OrderedJson::array();
    for (const Json &entry : *it)
        out.push_back(pick(entry, keys));
    return out;
}

QString text(const OrderedJson &json, const char *key)
{
    const auto it = json.find(key);
    return it != json.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Times beyond year 2286 (or before 1970) are no expiry a service gives: a malformed reply, and
// the millisecond arithmetic on them stays far from overflow.
constexpr qint64 kMaxSeconds = 10'000'000'000;

// The whole seconds of a JSON number within [lowest, kMaxSeconds]; none for anything else.
template <typename JsonValue> std::optional<qint64> secondsOf(const JsonValue &value, qint64 lowest)
{
    qint64 seconds = 0;
    if (value.is_number_unsigned()) {
        const auto v = value.template get<std::uint64_t>();
        if (v > std::uint64_t(kMaxSeconds))
            return std::nullopt;
        seconds = qint64(v);
    } else if (value.is_number_integer()) {
        seconds = value.template get<std::int64_t>();
    } else if (value.is_number_float()) {
        const double v = value.template get<double>();
        if (!std::isfinite(v) || v < double(lowest) || v > double(kMaxSeconds))
            return std::nullopt;
        seconds = qint64(v);
    } else {
        return std::nullopt;
    }
    if (seconds < lowest || seconds > kMaxSeconds)
        return std::nullopt;
    return seconds;
}

bool nonEmptyText(const Json &json, const char *key)
{
    const auto it = json.find(key);
    return it != json.end() && it->is_string() && !it->get<std::string>().empty();
}

} // namespace

std::optional<nlohmann::json> decodeJwtPayload(const QString &token)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3 || parts[1].isEmpty())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(
        parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    std::optional<Json> payload = parseAuthReply(decoded.decoded);
    if (!payload || !payload->is_object())
        return std::nullopt;
    return payload;
}

OrderedJson normalizedUser(const Json &user)
{
    OrderedJson out = pick(user,
        { "id", "app_metadata", "user_metadata", "aud", "confirmation_sent_at", "recovery_sent_at",
            "email_change_sent_at", "new_email", "invited_at", "action_link", "email", "phone", "created_at",
            "confirmed_at", "email_confirmed_at", "phone_confirmed_at", "last_sign_in_at", "role",
            "updated_at", "identities", "factors", "is_anonymous" });
    out["identities"] = pickEach(user, "identities",
        { "id", "user_id", "identity_data", "identity_id", "provider", "created_at", "last_sign_in_at", "updated_at" });
    out["factors"]
        = pickEach(user, "factors", { "id", "friendly_name", "factor_type", "status", "created_at", "updated_at" });
    return out;
}

AuthSession::AuthSession(OrderedJson json)
    : m_json(std::move(json))
{ }

AuthSession AuthSession::fromTokenReply(const Json &reply, qint64 nowSeconds)
{
    if (!reply.is_object() || !nonEmptyText(reply, "access_token") || !nonEmptyText(reply, "refresh_token")
        || !reply.contains("expires_in") || !reply["expires_in"].is_number() || reply["expires_in"].get<double>() == 0)
        throw AuthSessionError(QStringLiteral("The reply holds no session"));
    const std::optional<qint64> expiresIn = secondsOf(reply["expires_in"], 1);
    const bool hasExpiresAt = reply.contains("expires_at") && !reply["expires_at"].is_null();
    const std::optional<qint64> expiresAt
        = hasExpiresAt ? secondsOf(reply["expires_at"], 0) : std::optional<qint64>(std::nullopt);
    if (!expiresIn || (hasExpiresAt && !expiresAt) || nowSeconds < 0 || nowSeconds > kMaxSeconds)
        throw AuthSessionError(
            QStringLiteral("The service's reply is malformed: its expiry time is out of range"));
    OrderedJson json = OrderedJson::object();
    json["access_token"] = reply["access_token"];
    json["expires_in"] = *expiresIn;
    json["expires_at"] = expiresAt ? *expiresAt : nowSeconds + *expiresIn;
    json["refresh_token"] = reply["refresh_token"];
    json["token_type"] = reply.value("token_type", Json("bearer"));
    json["provider_token"] = reply.value("provider_token", Json(nullptr));
    json["provider_refresh_token"] = reply.value("provider_refresh_token", Json(nullptr));
    json["user"] = normalizedUser(reply.value("user", Json::object()));
    return AuthSession(std::move(json));
}

AuthSession AuthSession::fromJsonText(const QString &text)
{
    const QByteArray raw = text.toUtf8();
    const Json json = parseAuthReply(raw).value_or(Json());
    if (!json.is_object() || !json.contains("user") || !json["user"].is_object()
        || !nonEmptyText(json, "access_token") || !json.contains("expires_at")
        || !secondsOf(json["expires_at"], 0))
        throw AuthSessionError(QStringLiteral("The stored text is not a session"));
    // Keep the stored form, key order included.
    return AuthSession(OrderedJson::parse(text.toStdString()));
}

QString AuthSession::toJsonText() const
{
    return QString::fromStdString(m_json.dump());
}

QString AuthSession::accessToken() const
{
    return text(m_json, "access_token");
}

QString AuthSession::refreshToken() const
{
    return text(m_json, "refresh_token");
}

qint64 AuthSession::expiresAt() const
{
    return m_json.at("expires_at").get<qint64>();
}

QString AuthSession::userId() const
{
    return text(user(), "id");
}

QString AuthSession::userEmail() const
{
    return text(user(), "email");
}

QString AuthSession::sessionIdClaim() const
{
    const auto payload = decodeJwtPayload(accessToken());
    if (!payload)
        throw AuthSessionError(QStringLiteral("The access token is not a signed web token"));
    const auto it = payload->find("session_id");
    if (it == payload->end() || !it->is_string() || it->get<std::string>().empty())
        throw AuthSessionError(QStringLiteral("The access token has no session_id"));
    return QString::fromStdString(it->get<std::string>());
}

QString AuthSession::assuranceLevel() const
{
    const auto payload = decodeJwtPayload(accessToken());
    if (!payload)
        return {};
    const auto it = payload->find("aal");
    return it != payload->end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

AuthSession AuthSession::withUser(const Json &user) const
{
    OrderedJson json = m_json;
    json["user"] = normalizedUser(user);
    return AuthSession(std::move(json));
}

} // namespace halvane
