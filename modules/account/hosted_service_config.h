#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

namespace halvane {

// Keys of the embedded app configuration's "settings" object, and the environment variables
// that override them for a deployment or a test run.
inline constexpr char kAuthServiceOriginSetting[] = "hosted.authServiceOrigin";
inline constexpr char kAnonymousApiKeySetting[] = "hosted.anonymousApiKey";
inline constexpr char kHostedStorageEndpointSetting[] = "hosted.storageEndpoint";
inline constexpr char kHostedApiOriginSetting[] = "hosted.apiOrigin";
inline constexpr char kAuthServiceOriginEnvironment[] = "HALVANE_AUTH_SERVICE_ORIGIN";
inline constexpr char kAnonymousApiKeyEnvironment[] = "HALVANE_ANONYMOUS_API_KEY";
inline constexpr char kHostedStorageEndpointEnvironment[] = "HALVANE_HOSTED_STORAGE_ENDPOINT";
inline constexpr char kHostedApiOriginEnvironment[] = "HALVANE_HOSTED_API_ORIGIN";

// Where the hosted authentication and database service and the hosted S3 storage live.
struct HostedServiceConfig
{
    // Scheme and host (and port) of the service, without a trailing "/".
    QString authServiceOrigin;
    // The service's public key for calls made without a session.
    QString anonymousApiKey;
    QString hostedStorageEndpoint;
    // The maker's REST API, under which every "/api/" path lies; without a trailing "/".
    QString hostedApiOrigin;

    QString restUrl() const { return authServiceOrigin + QStringLiteral("/rest/v1"); }
    QString authUrl() const { return authServiceOrigin + QStringLiteral("/auth/v1"); }
    QString storageUrl() const { return authServiceOrigin + QStringLiteral("/storage/v1"); }
    QString functionsUrl() const { return authServiceOrigin + QStringLiteral("/functions/v1"); }
    // The origin on the WebSocket scheme (ws for http, wss for https) + "/realtime/v1".
    QString realtimeUrl() const;

    // From an app configuration document, each value replaced by its environment variable when
    // that is set. Raises AppConfigError when the document does not parse or a value is missing.
    static HostedServiceConfig fromAppConfig(
        const QByteArray &document, const QProcessEnvironment &environment);
};

// The process's configuration: the built-in document with this process's environment.
HostedServiceConfig hostedServiceConfig();

} // namespace halvane
