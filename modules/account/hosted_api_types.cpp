#include "account/hosted_api_types.h"

namespace halvane {

namespace {

QString requiredText(const nlohmann::json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string())
        throw HostedApiError(
            QStringLiteral("Reply field \"%1\" is missing or not a text").arg(QString::fromLatin1(key)));
    return QString::fromStdString(it->get<std::string>());
}

std::optional<QString> optionalText(const nlohmann::json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw HostedApiError(
            QStringLiteral("Reply field \"%1\" is not a text").arg(QString::fromLatin1(key)));
    return QString::fromStdString(it->get<std::string>());
}

IsoDateTime requiredTime(const nlohmann::json &json, const char *key)
{
    const std::optional<IsoDateTime> time = IsoDateTime::parse(requiredText(json, key));
    if (!time)
        throw HostedApiError(
            QStringLiteral("Reply field \"%1\" is not a date").arg(QString::fromLatin1(key)));
    return *time;
}

nlohmann::ordered_json textOrNull(const std::optional<QString> &text)
{
    return text ? nlohmann::ordered_json(text->toStdString()) : nlohmann::ordered_json(nullptr);
}

} // namespace

HostedAccessKey parseHostedAccessKeyJson(const nlohmann::json &json)
{
    if (!json.is_object())
        throw HostedApiError(QStringLiteral("An access key is not a JSON object"));
    HostedAccessKey key;
    key.accessKeyId = requiredText(json, "accessKeyId");
    key.applicationKey = optionalText(json, "applicationKey");
    key.bucketName = optionalText(json, "bucketName");
    key.keyName = optionalText(json, "keyName");
    // Matched by name; an access type this version does not know is no error.
    const auto type = json.find("accessType");
    if (type != json.end() && type->is_string()) {
        const QString name = QString::fromStdString(type->get<std::string>());
        for (AccessType member : enumMembers<AccessType>()) {
            if (enumToName(member) == name)
                key.accessType = member;
        }
    }
    key.createdAt = requiredTime(json, "createdAt");
    return key;
}

nlohmann::ordered_json hostedAccessKeyToJson(const HostedAccessKey &key)
{
    nlohmann::ordered_json json;
    json["accessKeyId"] = key.accessKeyId.toStdString();
    json["applicationKey"] = textOrNull(key.applicationKey);
    json["bucketName"] = textOrNull(key.bucketName);
    json["keyName"] = textOrNull(key.keyName);
    json["accessType"] = key.accessType ? nlohmann::ordered_json(enumToName(*key.accessType).toStdString())
                                        : nlohmann::ordered_json(nullptr);
    json["createdAt"] = key.createdAt.toIsoString().toStdString();
    return json;
}

AccountSession parseAccountSessionJson(const nlohmann::json &json)
{
    if (!json.is_object())
        throw HostedApiError(QStringLiteral("A session is not a JSON object"));
    AccountSession session;
    session.id = requiredText(json, "id");
    session.userAgent = requiredText(json, "userAgent");
    session.ip = requiredText(json, "ip");
    session.aal = requiredText(json, "aal");
    session.createdAt = requiredTime(json, "createdAt");
    session.updatedAt = requiredTime(json, "updatedAt");
    return session;
}

nlohmann::ordered_json accountSessionToJson(const AccountSession &session)
{
    nlohmann::ordered_json json;
    json["id"] = session.id.toStdString();
    json["userAgent"] = session.userAgent.toStdString();
    json["ip"] = session.ip.toStdString();
    json["aal"] = session.aal.toStdString();
    json["created_at"] = session.createdAt.toIsoString().toStdString();
    json["updated_at"] = session.updatedAt.toIsoString().toStdString();
    return json;
}

} // namespace halvane
