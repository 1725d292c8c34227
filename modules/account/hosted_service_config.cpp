#include "account/hosted_service_config.h"

#include "core/resources/app_config.h"

namespace halvane {

QString HostedServiceConfig::realtimeUrl() const
{
    QString origin = authServiceOrigin;
    if (origin.startsWith(QLatin1String("https://")))
        origin.replace(0, 5, QStringLiteral("wss"));
    else if (origin.startsWith(QLatin1String("http://")))
        origin.replace(0, 4, QStringLiteral("ws"));
    return origin + QStringLiteral("/realtime/v1");
}

HostedServiceConfig HostedServiceConfig::fromAppConfig(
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

    HostedServiceConfig config;
    config.authServiceOrigin = value(kAuthServiceOriginSetting, kAuthServiceOriginEnvironment);
    while (config.authServiceOrigin.endsWith(QLatin1Char('/')))
        config.authServiceOrigin.chop(1);
    config.anonymousApiKey = value(kAnonymousApiKeySetting, kAnonymousApiKeyEnvironment);
    config.hostedStorageEndpoint = value(kHostedStorageEndpointSetting, kHostedStorageEndpointEnvironment);
    config.hostedApiOrigin = value(kHostedApiOriginSetting, kHostedApiOriginEnvironment);
    while (config.hostedApiOrigin.endsWith(QLatin1Char('/')))
        config.hostedApiOrigin.chop(1);
    return config;
}

HostedServiceConfig hostedServiceConfig()
{
    return HostedServiceConfig::fromAppConfig(
        builtInAppConfigDocument(), QProcessEnvironment::systemEnvironment());
}

} // namespace halvane
