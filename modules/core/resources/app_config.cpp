#include "core/resources/app_config.h"

#include "core/resources/assets.h"

#include <QFile>

namespace halvane {

namespace {

using Json = nlohmann::ordered_json;

QString fromStd(const std::string &text)
{
    return QString::fromStdString(text);
}

bool absent(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() || it->is_null();
}

void requirePresent(const Json &object, const char *key)
{
    if (absent(object, key))
        throw AppConfigError(QStringLiteral("\"%1\" is missing").arg(QLatin1String(key)));
}

void requireObject(const Json &json, const char *what)
{
    if (!json.is_object())
        throw AppConfigError(QStringLiteral("%1 must be an object").arg(QLatin1String(what)));
}

std::optional<QString> optionalText(const Json &object, const char *key)
{
    if (absent(object, key))
        return std::nullopt;
    const Json &value = object.at(key);
    if (!value.is_string())
        throw AppConfigError(QStringLiteral("\"%1\" must be a text").arg(QLatin1String(key)));
    return fromStd(value.get<std::string>());
}

QString requiredText(const Json &object, const char *key)
{
    requirePresent(object, key);
    return *optionalText(object, key);
}

std::optional<qint64> optionalInteger(const Json &object, const char *key)
{
    if (absent(object, key))
        return std::nullopt;
    const Json &value = object.at(key);
    if (!value.is_number_integer())
        throw AppConfigError(QStringLiteral("\"%1\" must be an integer").arg(QLatin1String(key)));
    return value.get<qint64>();
}

std::optional<QDateTime> optionalTime(const Json &object, const char *key)
{
    const std::optional<QString> text = optionalText(object, key);
    if (!text)
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!time.isValid())
        throw AppConfigError(
            QStringLiteral("\"%1\" is not an ISO 8601 time: %2").arg(QLatin1String(key), *text));
    return time;
}

QDateTime requiredTime(const Json &object, const char *key)
{
    requirePresent(object, key);
    return *optionalTime(object, key);
}

Json textOrNull(const std::optional<QString> &text)
{
    return text ? Json(text->toStdString()) : Json(nullptr);
}

Json integerOrNull(const std::optional<qint64> &number)
{
    return number ? Json(*number) : Json(nullptr);
}

Json timeText(const QDateTime &time)
{
    return Json(time.toString(Qt::ISODateWithMs).toStdString());
}

AboutLinkItem aboutLinkFromJson(const Json &json)
{
    requireObject(json, "A menu item");
    AboutLinkItem item;
    item.label = optionalText(json, "label");
    item.action = optionalText(json, "action");
    item.icon = optionalText(json, "icon");
    return item;
}

// The elements of a list, each read by `read`; nothing when the list is absent.
template <typename Read>
auto optionalList(const Json &object, const char *key, Read read)
    -> std::optional<QList<decltype(read(object))>>
{
    if (absent(object, key))
        return std::nullopt;
    const Json &list = object.at(key);
    if (!list.is_array())
        throw AppConfigError(QStringLiteral("\"%1\" must be a list").arg(QLatin1String(key)));
    QList<decltype(read(object))> records;
    for (const Json &element : list)
        records.append(read(element));
    return records;
}

} // namespace

AppConfigError::AppConfigError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{ }

AppConfigUser AppConfigUser::fromJson(const Json &json)
{
    requireObject(json, "The user");
    AppConfigUser user;
    user.id = optionalInteger(json, "id");
    user.username = optionalText(json, "username");
    user.firstName = optionalText(json, "first_name");
    user.lastName = optionalText(json, "last_name");
    user.gender = optionalText(json, "gender");
    user.email = optionalText(json, "email");
    user.createdAt = requiredTime(json, "created_at");
    user.updatedAt = requiredTime(json, "updated_at");
    user.language = optionalText(json, "language");
    user.country = optionalText(json, "country");
    user.timezone = optionalText(json, "timezone");
    user.avatar = optionalText(json, "avatar");
    user.availableSpace = optionalInteger(json, "available_space");
    user.emailVerifiedAt = optionalTime(json, "email_verified_at");
    user.displayName = optionalText(json, "display_name");
    user.accessToken = optionalText(json, "access_token");
    user.fcmToken = optionalText(json, "fcm_token");
    return user;
}

Json AppConfigUser::toJson() const
{
    Json json = Json::object();
    json["id"] = integerOrNull(id);
    json["username"] = textOrNull(username);
    json["first_name"] = textOrNull(firstName);
    json["last_name"] = textOrNull(lastName);
    json["gender"] = textOrNull(gender);
    json["email"] = textOrNull(email);
    json["created_at"] = timeText(createdAt);
    json["updated_at"] = timeText(updatedAt);
    json["language"] = textOrNull(language);
    json["country"] = textOrNull(country);
    json["timezone"] = textOrNull(timezone);
    json["avatar"] = textOrNull(avatar);
    json["available_space"] = integerOrNull(availableSpace);
    json["email_verified_at"] = emailVerifiedAt ? timeText(*emailVerifiedAt) : Json(nullptr);
    json["display_name"] = textOrNull(displayName);
    json["access_token"] = textOrNull(accessToken);
    json["fcm_token"] = textOrNull(fcmToken);
    return json;
}

AppConfigLocale AppConfigLocale::fromJson(const Json &json)
{
    requireObject(json, "A locale");
    AppConfigLocale locale;
    if (!absent(json, "lines")) {
        const Json &lines = json.at("lines");
        requireObject(lines, "\"lines\"");
        for (auto it = lines.begin(); it != lines.end(); ++it) {
            if (it->is_null())
                continue;
            if (!it->is_string())
                throw AppConfigError(QStringLiteral("The line \"%1\" must be a text").arg(fromStd(it.key())));
            locale.lines.insert(fromStd(it.key()), fromStd(it->get<std::string>()));
        }
    }
    locale.id = optionalInteger(json, "id");
    locale.name = requiredText(json, "name");
    locale.createdAt = requiredTime(json, "created_at");
    locale.updatedAt = requiredTime(json, "updated_at");
    locale.language = requiredText(json, "language");
    return locale;
}

Json AppConfigLocale::toJson() const
{
    Json json = Json::object();
    json["id"] = integerOrNull(id);
    json["name"] = name.toStdString();
    json["created_at"] = timeText(createdAt);
    json["updated_at"] = timeText(updatedAt);
    json["language"] = language.toStdString();
    Json linesJson = Json::object();
    for (auto it = lines.begin(); it != lines.end(); ++it)
        linesJson[it.key().toStdString()] = it.value().toStdString();
    json["lines"] = linesJson;
    return json;
}

AppConfigMenu AppConfigMenu::fromJson(const Json &json)
{
    requireObject(json, "A menu");
    requirePresent(json, "items");
    AppConfigMenu menu;
    menu.items = *optionalList(json, "items", aboutLinkFromJson);
    menu.name = optionalText(json, "name");
    return menu;
}

Json AppConfigMenu::toJson() const
{
    Json json = Json::object();
    json["position"] = enumToName(position).toStdString();
    Json itemsJson = Json::array();
    for (const AboutLinkItem &item : items)
        itemsJson.push_back(aboutLinkToJson(item));
    json["items"] = itemsJson;
    json["name"] = textOrNull(name);
    return json;
}

AppConfigResponse parseAppConfigResponse(const Json &json)
{
    requireObject(json, "The app configuration");
    optionalText(json, "status");
    optionalText(json, "message");

    const Json *dataJson = &json;
    if (!absent(json, "boostrapData"))
        dataJson = &json.at("boostrapData");
    else if (!absent(json, "data"))
        dataJson = &json.at("data");
    requireObject(*dataJson, "The configuration data");

    const Json &data = *dataJson;
    if (!absent(data, "user"))
        AppConfigUser::fromJson(data.at("user"));

    AppConfigResponse response;
    response.data.menus = optionalList(data, "menus", &AppConfigMenu::fromJson);
    response.data.locales = optionalList(data, "locales", &AppConfigLocale::fromJson);
    if (!absent(data, "settings")) {
        requireObject(data.at("settings"), "\"settings\"");
        response.data.settings = data.at("settings");
    }
    return response;
}

BootstrapConfig initAppConfigMaps()
{
    return {};
}

QByteArray builtInAppConfigDocument()
{
    initAssets();
    QFile file(QStringLiteral(":/assets/config/app_config.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw AppConfigError(
            QStringLiteral("Unable to read the app configuration: %1").arg(file.errorString()));
    return file.readAll();
}

BootstrapConfig &fillBootstrapConfig(BootstrapConfig &config)
{
    return fillBootstrapConfig(config, builtInAppConfigDocument());
}

BootstrapConfig &fillBootstrapConfig(BootstrapConfig &config, const QByteArray &document)
{
    Json json;
    try {
        json = Json::parse(document.constBegin(), document.constEnd());
    } catch (const Json::parse_error &error) {
        throw AppConfigError(
            QStringLiteral("The app configuration is not JSON: %1").arg(QString::fromUtf8(error.what())));
    }
    const AppConfigResponse response = parseAppConfigResponse(json);
    for (const AppConfigLocale &locale : response.data.locales.value_or(QList<AppConfigLocale> {}))
        config.locales.insert(locale.language, locale);
    for (const AppConfigMenu &menu : response.data.menus.value_or(QList<AppConfigMenu> {}))
        config.menus.insert(MenuPosition::aboutSection, menu);
    return config;
}

AppConfigSettings::AppConfigSettings(const QByteArray &document, QProcessEnvironment environment)
    : m_environment(std::move(environment))
{
    nlohmann::ordered_json json;
    try {
        json = nlohmann::ordered_json::parse(document.toStdString());
    } catch (const std::exception &error) {
        throw AppConfigError(
            QStringLiteral("The app configuration does not parse: ") + QString::fromUtf8(error.what()));
    }
    m_settings = parseAppConfigResponse(json).data.settings.value_or(nlohmann::ordered_json::object());
}

QString AppConfigSettings::value(const char *key, const char *variable) const
{
    const QString fromEnvironment = m_environment.value(QString::fromLatin1(variable));
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const auto it = m_settings.find(key);
    if (it == m_settings.end() || !it->is_string() || it->get<std::string>().empty())
        throw AppConfigError(
            QStringLiteral("The app configuration has no \"%1\"").arg(QString::fromLatin1(key)));
    return QString::fromStdString(it->get<std::string>());
}

} // namespace halvane
