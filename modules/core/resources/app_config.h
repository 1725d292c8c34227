#pragma once

#include "core/resources/about_link_item.h"
#include "core/settings/shared_enums.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QProcessEnvironment>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

namespace halvane {

// The app configuration in the shape of a server's bootstrap answer. A missing required key, a
// value of the wrong type or a bad time text raises AppConfigError.
class AppConfigError : public std::runtime_error
{
public:
    explicit AppConfigError(const QString &message);

    QString message() const { return m_message; }

private:
    QString m_message;
};

struct AppConfigUser
{
    std::optional<qint64> id;
    std::optional<QString> username;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> gender;
    std::optional<QString> email;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QString> language;
    std::optional<QString> country;
    std::optional<QString> timezone;
    std::optional<QString> avatar;
    std::optional<qint64> availableSpace;
    std::optional<QDateTime> emailVerifiedAt;
    std::optional<QString> displayName;
    std::optional<QString> accessToken;
    std::optional<QString> fcmToken;

    static AppConfigUser fromJson(const nlohmann::ordered_json &json);
    // The 17 keys in their order, times as ISO 8601 text.
    nlohmann::ordered_json toJson() const;
};

struct AppConfigLocale
{
    std::optional<qint64> id;
    QString name;
    QDateTime createdAt;
    QDateTime updatedAt;
    QString language;
    // Entries with a null value are dropped when read.
    QMap<QString, QString> lines;

    static AppConfigLocale fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const;
};

struct AppConfigMenu
{
    // Not read from JSON: every menu belongs to the about section.
    MenuPosition position = MenuPosition::aboutSection;
    QList<AboutLinkItem> items;
    std::optional<QString> name;

    static AppConfigMenu fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const;
};

struct AppConfigData
{
    std::optional<QList<AppConfigMenu>> menus;
    std::optional<QList<AppConfigLocale>> locales;
    std::optional<nlohmann::ordered_json> settings;
};

struct AppConfigResponse
{
    AppConfigData data;
};

// The data lies under "boostrapData", else under "data", else is the object itself. The status,
// the message and the user are checked and dropped.
AppConfigResponse parseAppConfigResponse(const nlohmann::ordered_json &json);

// The "settings" object of an app configuration document, each value read with its environment
// variable taking precedence. Raises AppConfigError when the document does not parse.
class AppConfigSettings
{
public:
    AppConfigSettings(const QByteArray &document, QProcessEnvironment environment);

    // The variable when set, else the text setting; AppConfigError when neither is there.
    QString value(const char *key, const char *variable) const;
    const QProcessEnvironment &environment() const { return m_environment; }

private:
    nlohmann::ordered_json m_settings;
    QProcessEnvironment m_environment;
};

// What the application keeps of the configuration: the last menu per position and the last
// locale per language.
struct BootstrapConfig
{
    QMap<MenuPosition, AppConfigMenu> menus;
    QMap<QString, AppConfigLocale> locales;
};

BootstrapConfig initAppConfigMaps();
// The document shipped in the assets.
QByteArray builtInAppConfigDocument();
// Fills the config from the built-in document, or from the given one.
BootstrapConfig &fillBootstrapConfig(BootstrapConfig &config);
BootstrapConfig &fillBootstrapConfig(BootstrapConfig &config, const QByteArray &document);

} // namespace halvane
