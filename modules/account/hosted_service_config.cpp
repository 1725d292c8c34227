/*
 * Builds the hosted service's configuration from the built-in document and the process
 * environment. Nothing is cached, so each call reads both again. The URL helpers append fixed
 * paths to the stored origin, so they count on the slashes trimmed while loading.
 */
#include "account/hosted_service_config.h"

#include "core/resources/app_config.h"

namespace halvane {

QString HostedServiceConfig::realtimeUrl() const
{
    QString origin = authServiceOrigin;
    // Only the scheme's letters are swapped, 5 for https and 4 for http, so host and port stay;
    // another scheme is left alone.
    if (origin.startsWith(QLatin1String("https://")))
        origin.replace(0, 5, QStringLiteral("wss"));
    else if (origin.startsWith(QLatin1String("http://")))
        origin.replace(0, 4, QStringLiteral("ws"));
    return origin + QStringLiteral("/realtime/v1");
}

HostedServiceConfig HostedServiceConfig::fromAppConfig(
    const QByteArray &document, const QProcessEnvironment &environment)
{
    const AppConfigSettings settings(document, environment);
    const auto value
        = [&settings](const char *key, const char *variable) { return settings.value(key, variable); };

    HostedServiceConfig config;
    config.authServiceOrigin = value(kAuthServiceOriginSetting, kAuthServiceOriginEnvironment);
    // A loop, since two trailing slashes must both go.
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
