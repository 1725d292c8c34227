/*
 * Builds the broker connection settings from an app configuration document and the environment.
 * Host, password and port are set here; the other members keep the defaults of the struct.
 */
#include "account/replication/replication_connection_settings.h"

#include "core/resources/app_config.h"

namespace halvane {

ReplicationConnectionSettings ReplicationConnectionSettings::fromAppConfig(
    const QByteArray &document, const QProcessEnvironment &environment)
{
    const AppConfigSettings settings(document, environment);
    const auto value
        = [&settings](const char *key, const char *variable) { return settings.value(key, variable); };

    ReplicationConnectionSettings result;
    result.host = value(kBrokerHostSetting, kBrokerHostEnvironment);
    result.password = value(kBrokerPasswordSetting, kBrokerPasswordEnvironment);
    bool ok = false;
    // A port that is unset, not a number or out of range leaves the default in place: "70000"
    // parses but fails the range check.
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
