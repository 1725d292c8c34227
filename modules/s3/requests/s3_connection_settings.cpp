/*
 * Turns an endpoint text into the set of provider quirks that later shape URLs and batch deletes.
 */
#include "s3/requests/s3_connection_settings.h"

#include <QUrl>

namespace halvane {

S3ProviderQuirks s3QuirksForEndpoint(const QString &endpoint)
{
    S3ProviderQuirks quirks;
    const QString text = endpoint.trimmed().toLower();
    if (text.startsWith(QStringLiteral("https://s3.cubbit.eu")) || text == u"s3.cubbit.eu")
        quirks |= S3ProviderQuirk::EscapeUrlSubDelimiters;
    QString host
        = QUrl(text.contains(QStringLiteral("://")) ? text : QStringLiteral("https://") + text).host();
    if (host.endsWith(QStringLiteral(".r2.cloudflarestorage.com"))
        || host.endsWith(QStringLiteral(".synologyc2.net")))
        quirks |= S3ProviderQuirk::NoQuietDelete;
    return quirks;
}

} // namespace halvane
