#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFlags>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace halvane {

// Behaviours that only some S3 services need.
enum class S3ProviderQuirk {
    None = 0,
    // The service wants "(", ")", "$", "," and "'" escaped in the URL it receives.
    EscapeUrlSubDelimiters = 0x1,
    // The service rejects the "Quiet" element of a batch delete.
    NoQuietDelete = 0x2,
};
Q_DECLARE_FLAGS(S3ProviderQuirks, S3ProviderQuirk)
Q_DECLARE_OPERATORS_FOR_FLAGS(S3ProviderQuirks)

// Everything an S3Client needs to reach one service.
struct S3ConnectionSettings
{
    QString host; // without scheme or port
    int port = 0; // 0 means the scheme's default port
    bool useSsl = true;
    QString accessKey;
    QString secretKey;
    std::optional<QString> region; // absent: asked of the service per bucket
    // Path-style addressing even where the service would take the bucket in the host name.
    bool forcePathStyle = false;
    S3ProviderQuirks quirks;
    QByteArray userAgent; // empty: the HTTP client's default
    // When set, signed requests are sent through this prefix (a CORS proxy).
    QString corsProxyPrefix;
    // A reply body that moves slower than one byte a second for this long fails the request.
    std::chrono::seconds stallTimeout { 60 };
    // The signing clock; empty means the system clock. Tests pin it.
    std::function<QDateTime()> clock;
};

// The quirks of the provider behind an endpoint text (a URL or a host name).
S3ProviderQuirks s3QuirksForEndpoint(const QString &endpoint);

} // namespace halvane
