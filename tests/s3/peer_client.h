#pragma once

#include "s3/requests/s3_client.h"
#include "support/s3_access.h"

#include <QUrl>

namespace halvane::test {

// Our client for a test peer, path-style over plain HTTP on loopback.
inline S3ConnectionSettings settingsFor(const S3Access &access)
{
    const QUrl url(access.endpoint);
    S3ConnectionSettings settings;
    settings.host = url.host();
    settings.port = url.port(80);
    settings.useSsl = url.scheme() == u"https";
    settings.accessKey = access.accessKey;
    settings.secretKey = access.secretKey;
    settings.region = access.region;
    settings.forcePathStyle = true;
    return settings;
}

inline S3Client clientFor(const S3Access &access)
{
    return S3Client(settingsFor(access));
}

// Keys that have broken S3 clients before, below a prefix; the longest is 1024 bytes in all.
inline QStringList awkwardKeys(const QString &prefix)
{
    // In segments, since file-backed servers keep each segment as a file name.
    QString longKey = prefix + QStringLiteral("long");
    while (longKey.toUtf8().size() < 1024)
        longKey += (longKey.size() % 100 == 0) ? QLatin1Char('/') : QLatin1Char('k');
    QStringList keys { QStringLiteral("with space.txt"), QStringLiteral("plus+sign"),
        QStringLiteral("eq=ual"), QStringLiteral("at@sign"), QStringLiteral("co:lon"), QStringLiteral("a//b"),
        QStringLiteral("./dot"), QStringLiteral("x/../y"), QStringLiteral("caf\u00e9 nfc"),
        QStringLiteral("cafe\u0301 nfd"), QStringLiteral("paren (1).txt"), QStringLiteral("q?&#=%20lit") };
    for (QString &key : keys)
        key.prepend(prefix);
    keys.append(longKey);
    return keys;
}

} // namespace halvane::test
