#include "account/replication/replication_connection_settings.h"

#include "core/resources/app_config.h"

namespace halvane {

ReplicationConnectionSettings ReplicationConnectionSettings::fromAppConfig(
    const QByteArray &document, const QProcessEnvironment &environment)
{
    nlohmann::ordered_json json;
    try {
        json = nlohmann::ordered_json::parse(document.toStdString());
    } catch (const std::exception &error) {
        throw AppConfigError(
            QStringLiteral("The app configuration does not parse: ") + QString::fromUtf8(error.what()));
    }
    const AppConfigResponse response = parseAppConfigResponse(json);
    const nlohmann::ordered_json settings = response.data.settings.value_or(nlohmann::ordered_json::object());
    const auto value = [&](const char *key, const char *variable) {
        const QString fromEnvironment = environment.value(QString::fromLatin1(variable));
        if (!fromEnvironment.isEmpty())
            return fromEnvironment;
        const auto it = settings.find(key);
        if (it == settings.end() || !it->is_string() || it->get<std::string>().empty())
            throw AppConfigError(
                QStringLiteral("The app configuration has no \"%1\"").arg(QString::fromLatin1(key)));
        return QString::fromStdString(it->get<std::string>());
    };

    ReplicationConnectionSettings result;
    result.host = value(kBrokerHostSetting, kBrokerHostEnvironment);
    result.password = value(kBrokerPasswordSetting, kBrokerPasswordEnvironment);
    bool ok = false;
    const int port = environment.value(QString::fromLatin1(kBrokerPortEnvironment)).toInt(&ok);
    if (ok && port > 0 && port < 65536)
        result.port = static_cast<quint16>(port);
    return result;
}

ReplicationConnectionSettings replicationConnectionSettings()
{
    return ReplicationConnectionSettings::fromAppConfig(
        builtInAppConfigDocument(), QProcessEnvironment::systemEnvironment());
}

} // namespace halvane
