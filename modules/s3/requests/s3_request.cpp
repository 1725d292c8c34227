/*
 * Turns a request target and the connection settings into an unsigned S3 request. buildS3Request
 * settles the host first, because the addressing style depends on it, then writes path and query,
 * and adds headers last because the host header repeats the finished authority. Header names are
 * compared without case, so setting a header twice replaces the value and adds no duplicate.
 * checkedObjectTarget prepares a target for one object and lets the name checks throw before
 * anything is built.
 */
#include "s3/requests/s3_request.h"

#include "s3/replies/s3_errors.h"

#include <QHash>

namespace halvane {

namespace {

const QString kAwsGlobalHost = QStringLiteral("s3.amazonaws.com");
const QString kAwsChinaHost = QStringLiteral("s3.cn-north-1.amazonaws.com.cn");

const QHash<QString, QString> &awsRegionHosts()
{
    static const QHash<QString, QString> hosts {
        { QStringLiteral("us-east-1"), kAwsGlobalHost },
        { QStringLiteral("us-east-2"), QStringLiteral("s3.us-east-2.amazonaws.com") },
        { QStringLiteral("us-west-1"), QStringLiteral("s3.us-west-1.amazonaws.com") },
        { QStringLiteral("us-west-2"), QStringLiteral("s3.us-west-2.amazonaws.com") },
        { QStringLiteral("ca-central-1"), QStringLiteral("s3.ca-central-1.amazonaws.com") },
        { QStringLiteral("eu-west-1"), QStringLiteral("s3.eu-west-1.amazonaws.com") },
        { QStringLiteral("eu-west-2"), QStringLiteral("s3.eu-west-2.amazonaws.com") },
        { QStringLiteral("sa-east-1"), QStringLiteral("s3.sa-east-1.amazonaws.com") },
        { QStringLiteral("eu-central-1"), QStringLiteral("s3.eu-central-1.amazonaws.com") },
        { QStringLiteral("ap-south-1"), QStringLiteral("s3.ap-south-1.amazonaws.com") },
        { QStringLiteral("ap-southeast-1"), QStringLiteral("s3.ap-southeast-1.amazonaws.com") },
        { QStringLiteral("ap-southeast-2"), QStringLiteral("s3.ap-southeast-2.amazonaws.com") },
        { QStringLiteral("ap-northeast-1"), QStringLiteral("s3.ap-northeast-1.amazonaws.com") },
        { QStringLiteral("cn-north-1"), kAwsChinaHost },
    };
    return hosts;
}

bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

QByteArray S3Request::url() const
{
    // A rewritten URL stands for the whole, so later changes to path or query no longer show in
    // the result.
    if (!rewrittenUrl.isEmpty())
        return rewrittenUrl;
    QByteArray out = scheme + "://" + authority + path;
    if (!query.isEmpty())
        out += '?' + query;
    return out;
}

QByteArray S3Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (sameName(key, name))
            return value;
    }
    return {};
}

void S3Request::setHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &entry : headers) {
        if (sameName(entry.first, name)) {
            entry.second = value;
            return;
        }
    }
    headers.append({ name, value });
}

void S3Request::removeHeader(const QByteArray &name)
{
    headers.removeIf([&](const auto &entry) { return sameName(entry.first, name); });
}

S3RequestTarget checkedObjectTarget(const QByteArray &method, const QString &bucket, const QString &key,
    const std::optional<QString> &versionId)
{
    checkBucketName(bucket);
    checkObjectName(key);
    S3RequestTarget target;
    target.method = method;
    target.bucket = bucket;
    target.key = key;
    // An absent version adds nothing to the query, while a present but empty one still writes
    // "versionId=".
    if (versionId)
        target.query = { { QStringLiteral("versionId"), versionId } };
    return target;
}

bool isAwsGlobalHost(const QString &host)
{
    return host == kAwsGlobalHost || host == kAwsChinaHost;
}

QString awsRegionalHost(const QString &host, const QString &region)
{
    if (!isAwsGlobalHost(host))
        return host;
    // A region outside the table falls back to the global host.
    return awsRegionHosts().value(region, kAwsGlobalHost);
}

S3Request buildS3Request(
    const S3ConnectionSettings &settings, const S3RequestTarget &target, const QString &region)
{
    S3Request request;
    request.method = target.method.toUpper();
    request.scheme = settings.useSsl ? "https" : "http";

    // An override replaces only the host; scheme and port still come from the settings. The text
    // is lowered because isAwsGlobalHost compares exactly.
    QString host = (target.hostOverride.isEmpty() ? settings.host : target.hostOverride).toLower();
    host = awsRegionalHost(host, region);

    // The test sees the host after the regional mapping. Bucket "photos" in us-east-1 gives host
    // photos.s3.amazonaws.com and path "/key", while in eu-west-1 the host is no longer a global
    // one and the path becomes "/photos/key". With TLS a dotted bucket name stays in the path too,
    // since a wildcard certificate covers a single label.
    const bool virtualHost = !target.bucket.isEmpty() && !settings.forcePathStyle
        && (!settings.useSsl || !target.bucket.contains(QLatin1Char('.'))) && isAwsGlobalHost(host);
    if (virtualHost) {
        host = target.bucket + QLatin1Char('.') + host;
        request.path = '/' + encodeKeyPath(target.key);
    } else if (target.bucket.isEmpty()) {
        request.path = "/";
    } else {
        request.path = '/' + encodePathSegment(target.bucket);
        if (!target.key.isEmpty())
            request.path += '/' + encodeKeyPath(target.key);
    }

    // The raw part goes first and unencoded: "versions" with a prefix of "a" gives
    // "versions&prefix=a".
    request.query = target.rawQuery.toUtf8();
    if (!target.query.isEmpty()) {
        if (!request.query.isEmpty())
            request.query += '&';
        request.query += encodeQuery(target.query);
    }

    // With TLS, port 443 is left out and port 9000 is appended as ":9000". The signature covers
    // the host header, so this text has to match the Host that the HTTP client sends.
    const int defaultPort = settings.useSsl ? 443 : 80;
    request.authority = host.toUtf8();
    if (settings.port != 0 && settings.port != defaultPort)
        request.authority += ':' + QByteArray::number(settings.port);

    // A target header named host, in any case, replaces this value in the loop below.
    request.headers.append({ "host", request.authority });
    for (const auto &header : target.headers)
        request.setHeader(header.first, header.second);
    return request;
}

} // namespace halvane
