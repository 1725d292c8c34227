#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

#include <chrono>

namespace halvane {

// Keys of the app configuration's "settings" object, and the environment variables that
// override them for a deployment or a test run.
inline constexpr char kBrokerHostSetting[] = "replication.brokerHost";
inline constexpr char kBrokerPasswordSetting[] = "replication.brokerPassword";
inline constexpr char kBrokerHostEnvironment[] = "HALVANE_BROKER_HOST";
inline constexpr char kBrokerPortEnvironment[] = "HALVANE_BROKER_PORT";
inline constexpr char kBrokerPasswordEnvironment[] = "HALVANE_BROKER_PASSWORD";

// How the replication client reaches the maker's message broker: AMQP 0-9-1 over plain TCP,
// PLAIN authentication with the shared account.
struct ReplicationConnectionSettings
{
    QString host;
    quint16 port = 6672;
    QString virtualHost = QStringLiteral("halvane");
    QString user = QStringLiteral("halvane");
    // The shared account's password; never logged.
    QString password;
    int connectionAttempts = 1;
    std::chrono::milliseconds waitBetweenAttempts { 1500 };
    // 0: the server's value.
    int channelMax = 0;
    int frameMax = 4096;
    // On, so that a dropped connection is noticed within two periods and not at the lease's end.
    int heartbeatSeconds = 30;
    QString locale = QStringLiteral("en_US");
    // The limit of one connect, handshake or broker call.
    std::chrono::milliseconds operationTimeout { 10000 };

    // From an app configuration document, host and password replaced by their environment
    // variables when set (and the port by HALVANE_BROKER_PORT). Raises AppConfigError when the
    // document does not parse or a value is missing.
    static ReplicationConnectionSettings fromAppConfig(
        const QByteArray &document, const QProcessEnvironment &environment);
};

// The process's settings: the built-in configuration with this process's environment.
ReplicationConnectionSettings replicationConnectionSettings();

} // namespace halvane
