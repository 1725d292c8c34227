/*
 * Works out host, port, TLS use and region from the endpoint text a profile carries. Text with an
 * authority after an optional scheme goes through QUrl, and other text through parseBare; both
 * fill an Endpoint that is then copied into the result. The region comes last because it is read
 * from the final host. The host checks at the end work on the stored host, whereas the Cubbit
 * check reads the endpoint text.
 */
#include "profiles/endpoint_parser.h"

#include "profiles/profile_error.h"

#include <QRegularExpression>
#include <QUrl>

namespace halvane {

namespace {

const QString kAwsDomain = QStringLiteral("amazonaws.com");
const QString kCubbitEndpoint = QStringLiteral("https://s3.cubbit.eu");

bool isIPv4(const QString &text)
{
    try {
        parseIPv4Address(text);
        return true;
    } catch (const ProfileError &) {
        return false;
    }
}

struct Endpoint
{
    QString host;
    qint64 port = 443;
    bool useSSL = true;
};

// A text without "//" has no authority. A bare host (or IPv4 address) is taken whole; a bare
// "host:port" is split, because a port left inside the host can never connect.
Endpoint parseBare(const QString &text)
{
    // The host part excludes colons, slashes and brackets, so bracketed IPv6 text does not match
    // and is taken whole. The digits may be missing: "minio.local:" matches, then fails the number
    // conversion and throws.
    static const QRegularExpression hostAndPort(QStringLiteral("^([^:/?#\\[\\]@\\s]+):([0-9]*)$"));
    const QRegularExpressionMatch match = hostAndPort.match(text);
    if (!match.hasMatch()) {
        const bool ip = isIPv4(text);
        return { text, ip ? 80 : 443, !ip };
    }
    const QString host = match.captured(1);
    bool ok = false;
    const int port = match.captured(2).toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        throw ProfileError(
            QStringLiteral("Invalid endpoint port. Use a port from 1 to 65535, for example %1:9000")
                .arg(host));
    return { host, port, !isIPv4(host) };
}

} // namespace

std::array<quint8, 4> parseIPv4Address(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    std::array<quint8, 4> bytes {};
    if (match.hasMatch()) {
        bool valid = true;
        for (int i = 0; i < 4; ++i) {
            const int part = match.captured(i + 1).toInt();
            valid = valid && part <= 255;
            bytes[i] = quint8(part);
        }
        if (valid)
            return bytes;
    }
    throw ProfileError(QStringLiteral("Illegal IPv4 address"));
}

StorageProfile parseEndpointIntoProfile(const StorageProfile &profile)
{
    StorageProfile result = newProfileCopier(profile)();
    const QString &text = profile.endpoint;

    // The scheme and authority as RFC 3986 has them; QUrl alone would read "minio.local:9000"
    // as the scheme "minio.local".
    static const QRegularExpression schemePrefix(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const QRegularExpressionMatch scheme = schemePrefix.match(text);
    // For "minio.local:9000" the prefix is "minio.local:", and the rest, "9000", does not start
    // with "//", so the text goes to parseBare.
    const qsizetype afterScheme = scheme.hasMatch() ? scheme.capturedLength(0) : 0;
    const bool hasAuthority = text.mid(afterScheme).startsWith(QLatin1String("//"));

    Endpoint endpoint;
    if (!hasAuthority) {
        endpoint = parseBare(text);
    } else {
        const QUrl url(text, QUrl::StrictMode);
        // QUrl's error text repeats the whole URL (user info included); keep only the reason.
        if (!url.isValid())
            throw ProfileError(QStringLiteral("Invalid endpoint URL: %1")
                                   .arg(url.errorString().section(QLatin1String("; source was"), 0, 0)));
        if (url.host().isEmpty()) {
            const bool ip = isIPv4(text);
            endpoint = { text, ip ? 80 : 443, !ip };
        } else {
            const QString schemeName = url.scheme().toLower();
            // Text such as "//host" has an authority but an empty scheme and is refused here as
            // well.
            if (schemeName != QLatin1String("http") && schemeName != QLatin1String("https"))
                throw ProfileError(QStringLiteral("Scheme must be either http or https"));
            endpoint.useSSL = schemeName == QLatin1String("https");
            // A port in the URL wins; otherwise https gives 443 and http gives 80.
            endpoint.port = url.port(endpoint.useSSL ? 443 : 80);
            endpoint.host = url.host();
        }
    }

    result.useSSL = endpoint.useSSL;
    result.port = endpoint.port;
    // With bucket "photos", "photos.s3.eu-west-1.amazonaws.com" becomes
    // "s3.eu-west-1.amazonaws.com". The region pattern below is anchored at "s3.", so it depends
    // on this step.
    const QString bucketPrefix = profile.bucketName + QLatin1Char('.');
    result.host
        = endpoint.host.startsWith(bucketPrefix) ? endpoint.host.mid(bucketPrefix.size()) : endpoint.host;

    // Dropping this region value makes the block below derive it again; for "s3.cubbit.eu" that
    // yields "us-east-1".
    if (isCubbitEndpoint(text) && result.region == QLatin1String("cubbit"))
        result.region.reset();
    if (!result.region) {
        // Needs two more labels followed by a dot after "s3.": "s3.eu-west-1.amazonaws.com" gives
        // "eu-west-1", while "s3.amazonaws.com" does not match and falls back to "us-east-1".
        static const QRegularExpression regionOfHost(QStringLiteral("^s3\\.(.*?)\\.(?:.*?)\\."));
        const QRegularExpressionMatch match = regionOfHost.match(*result.host);
        result.region = match.hasMatch() ? match.captured(1) : QStringLiteral("us-east-1");
    }
    return result;
}

bool isAwsHost(const StorageProfile &profile)
{
    return profile.host && profile.host->endsWith(kAwsDomain);
}

bool isIdriveE2Host(const StorageProfile &profile)
{
    return profile.host && profile.host->contains(QLatin1String("idrivee2-"));
}

bool supportsSseKmsQuestion(const StorageProfile &profile)
{
    return isIdriveE2Host(profile) || isAwsHost(profile);
}

// Compares the text as typed, scheme included and case-sensitive, so a bare "s3.cubbit.eu" gives
// false.
bool isCubbitEndpoint(const QString &endpoint)
{
    return endpoint.startsWith(kCubbitEndpoint);
}

} // namespace halvane
