/*
 * Turns S3 operations into single blocking requests and their replies into records. A typical call
 * checks its arguments, fills an S3RequestTarget (method, bucket, query, headers) and
 * S3SendOptions (body, region, time limit, cancel token), sends both through m_requester, checks
 * the status and then parses the body. The settings live in a state object that the requester and
 * copies of the client share. The full listing and the bulk deletes are loops over the one-request
 * methods, and the in-memory and device downloads are sinks on top of getObjectRange.
 */
#include "s3/requests/s3_client.h"

#include "core/network/client_identity.h"
#include "core/logging/logger.h"
#include "core/network/redaction.h"
#include "profiles/endpoint_parser.h"
#include "s3/replies/s3_errors.h"
#include "s3/requests/s3_logging.h"
#include "s3/replies/s3_xml.h"

namespace halvane {

namespace {

using namespace std::chrono_literals;

// The service may work through 1000 keys or copy a whole object before it answers, so these two
// calls set their own limits.
constexpr auto kDeleteTimeout = 100s;
constexpr auto kCopyTimeout = 60s;

S3SendOptions withCancel(const std::optional<CancelToken> &cancel)
{
    S3SendOptions options;
    options.cancel = cancel;
    return options;
}

} // namespace

// The requester is built from m_state, so m_state has to stay declared before it in the class. At
// that moment the settings are still the defaults; they are filled in before the constructor
// returns, and the shared state makes them visible to the requester.
S3Client::S3Client(S3ConnectionSettings settings)
    : m_state(std::make_shared<S3ClientState>())
    , m_requester(m_state)
{
    // Has to come before the move below, which leaves the parameter's contents unspecified.
    checkPort(settings.port);
    m_state->settings = std::move(settings);
}

S3Client S3Client::fromProfile(const StorageProfile &profile, const QString &corsProxyPrefix)
{
    // The three optionals are dereferenced further down, so a profile with one of them absent ends
    // here.
    if (!profile.host || !profile.useSSL || !profile.port)
        throw StorageOperationError(
            QStringLiteral("The profile's endpoint has not been parsed into host, port and TLS flag"));
    // Tests the profile's own value, before int() below could change it.
    if (*profile.port < 0 || *profile.port > 65535)
        throw S3InvalidPortError(QStringLiteral("Invalid port number [%1]").arg(*profile.port));
    S3ConnectionSettings settings;
    settings.host = *profile.host;
    settings.port = int(*profile.port);
    settings.useSsl = *profile.useSSL;
    settings.accessKey = profile.keyId;
    settings.secretKey = profile.applicationKey;
    settings.region = profile.region;
    settings.quirks = s3QuirksForEndpoint(profile.endpoint);
    // Added to the flags found for the endpoint, not in place of them.
    if (isCubbitEndpoint(profile.endpoint))
        settings.quirks |= S3ProviderQuirk::EscapeUrlSubDelimiters;
    settings.corsProxyPrefix = corsProxyPrefix;
    settings.userAgent = clientIdentityString().toUtf8();
    return S3Client(std::move(settings));
}

// Fetches one page. To get the next one, the caller passes the page's nextContinuationToken back
// with the same prefix and delimiter.
S3ListObjectsPage S3Client::listObjectsV2(const QString &bucket, const std::optional<QString> &prefix,
    const std::optional<QString> &continuationToken, const std::optional<QString> &delimiter,
    const std::optional<CancelToken> &cancel, const std::optional<QString> &shareId) const
{
    checkBucketName(bucket);
    checkPrefixLength(prefix.value_or(QString()));
    S3RequestTarget target;
    target.bucket = bucket;
    // An absent prefix or delimiter still gets an entry here, holding an empty optional, while the
    // share id and the token are added only when set.
    target.query = { { QStringLiteral("prefix"), prefix }, { QStringLiteral("delimiter"), delimiter },
        { QStringLiteral("list-type"), QStringLiteral("2") } };
    if (shareId)
        target.query.append({ QStringLiteral("shareId"), shareId });
    if (continuationToken)
        target.query.append({ QStringLiteral("continuation-token"), continuationToken });
    target.query.append({ QStringLiteral("max-keys"), QStringLiteral("1000") });
    const S3Response response = m_requester.sendS3Request(target, withCancel(cancel));
    checkS3Response(response);
    return parseListObjectsPage(response.body);
}

// Starts without a token and feeds the token of one page into the next request: 2500 keys take
// three requests, of 1000, 1000 and 500. The result is held in memory as a whole, and a failure or
// cancellation on a later page throws away what was gathered. With a delimiter, keys that the
// service groups under a common prefix are not in the result, since only the pages' objects are
// kept.
QList<S3ObjectInfo> S3Client::listAllObjects(const QString &bucket, const QString &prefix,
    const std::optional<QString> &delimiter, const std::optional<CancelToken> &cancel) const
{
    QList<S3ObjectInfo> objects;
    std::optional<QString> token;
    for (;;) {
        S3ListObjectsPage page = listObjectsV2(bucket, prefix, token, delimiter, cancel);
        objects.append(std::move(page.objects));
        if (!page.isTruncated)
            break;
        // A truncated page without a token would ask for the same page forever.
        if (!page.nextContinuationToken || page.nextContinuationToken->isEmpty()
            || page.nextContinuationToken == token)
            throw StorageOperationError(
                QStringLiteral("The listing is truncated but gives no new continuation token"));
        token = page.nextContinuationToken;
    }
    return objects;
}

// Fetches one page of versions; the caller does the paging by passing both markers on from the
// page before. S3 accepts a version-id marker only along with a key marker, and the pair is sent
// as given.
S3ObjectVersionsPage S3Client::listObjectVersionsPage(const QString &bucket, const QString &prefix,
    const std::optional<QString> &keyMarker, const std::optional<QString> &versionIdMarker,
    const std::optional<CancelToken> &cancel) const
{
    checkBucketName(bucket);
    checkPrefixLength(prefix);
    S3RequestTarget target;
    target.bucket = bucket;
    target.query = { { QStringLiteral("prefix"), prefix }, { QStringLiteral("delimiter"), QString() },
        { QStringLiteral("versions"), QString() } };
    if (keyMarker)
        target.query.append({ QStringLiteral("key-marker"), keyMarker });
    if (versionIdMarker)
        target.query.append({ QStringLiteral("version-id-marker"), versionIdMarker });
    target.query.append({ QStringLiteral("max-keys"), QStringLiteral("1000") });
    const S3Response response = m_requester.sendS3Request(target, withCancel(cancel));
    checkS3Response(response);
    return parseObjectVersionsPage(response.body);
}

QList<S3BucketInfo> S3Client::listBuckets() const
{
    S3RequestTarget target;
    S3SendOptions options;
    // This request names no bucket whose region could be looked up, so the region is given
    // outright, with us-east-1 when the settings have none.
    options.region = settings().region.value_or(QStringLiteral("us-east-1"));
    const S3Response response = m_requester.sendS3Request(target, options);
    checkS3Response(response);
    return parseBucketList(response.body);
}

S3VersioningConfig S3Client::getBucketVersioning(const QString &bucket) const
{
    checkBucketName(bucket);
    S3RequestTarget target;
    target.bucket = bucket;
    target.rawQuery = QStringLiteral("versioning");
    const S3Response response = m_requester.sendS3Request(target);
    checkS3Response(response, 200);
    return parseVersioningConfig(response.body);
}

// Switching off sends Suspended because S3 has no way back to an unversioned bucket: versions that
// exist stay, and only new writes stop adding to them.
void S3Client::setBucketVersioning(const QString &bucket, bool enabled) const
{
    checkBucketName(bucket);
    S3RequestTarget target;
    target.method = "PUT";
    target.bucket = bucket;
    target.rawQuery = QStringLiteral("versioning");
    S3SendOptions options;
    options.body
        = QStringLiteral("<VersioningConfiguration xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">"
                         "<Status>%1</Status></VersioningConfiguration>")
              .arg(enabled ? QStringLiteral("Enabled") : QStringLiteral("Suspended"))
              .toUtf8();
    // The digest covers the exact bytes sent, so the body must be final by now.
    target.headers.append({ "Content-MD5", s3ContentMd5(options.body) });
    const S3Response response = m_requester.sendS3Request(target, options);
    checkS3Response(response, 200);
}

// A HEAD reply has no body, so the record is made from the response head instead of parsed XML.
S3ObjectStat S3Client::headObject(const QString &bucket, const QString &key, const HttpHeaders &extraHeaders,
    const std::optional<QString> &versionId) const
{
    S3RequestTarget target = checkedObjectTarget("HEAD", bucket, key, versionId);
    target.headers = extraHeaders;
    const S3Response response = m_requester.sendS3Request(target);
    checkS3Response(response, 200);
    return objectStatFromResponse(response);
}

// Without a start the length is ignored and the whole object is requested.
S3Response S3Client::getObjectRange(const QString &bucket, const QString &key, std::optional<qint64> start,
    qint64 length, const std::function<bool(const char *, qsizetype)> &sink,
    const std::optional<CancelToken> &cancel, const std::optional<QString> &versionId) const
{
    S3RequestTarget target = checkedObjectTarget("GET", bucket, key, versionId);
    QList<int> accepted { 200 };
    if (start) {
        // A zero length has no form in a range header: start 0 with length 0 would come out as
        // "bytes=0--1".
        if (*start < 0 || length < 1)
            throw StorageOperationError(
                QStringLiteral("Invalid range: start %1, length %2").arg(*start).arg(length));
        // The end of an HTTP range is inclusive, hence the minus one: start 100 and length 50 give
        // "bytes=100-149".
        target.headers.append({ "range",
            "bytes=" + QByteArray::number(*start) + '-' + QByteArray::number(*start + length - 1) });
        // 200 stays accepted next to 206 because a server may ignore the range and send the whole
        // object. A caller that needs the exact part has to look at the status in the returned
        // head.
        accepted.append(206);
    }
    S3SendOptions options = withCancel(cancel);
    options.timeout = std::chrono::milliseconds(0);
    return m_requester.sendStreamedS3Request(target, options, accepted, sink);
}

QByteArray S3Client::getObject(
    const QString &bucket, const QString &key, const std::optional<QString> &versionId) const
{
    QByteArray data;
    // With no start, the 0 passed as length has no effect. No cancel token is passed either, so
    // this call cannot be cancelled.
    getObjectRange(
        bucket, key, std::nullopt, 0,
        [&](const char *bytes, qsizetype size) {
            data.append(bytes, size);
            return true;
        },
        std::nullopt, versionId);
    return data;
}

// Bytes written before a failure stay in the device; the caller has to discard a partial download.
qint64 S3Client::downloadObject(const QString &bucket, const QString &key, QIODevice &target,
    const std::optional<CancelToken> &cancel, const std::optional<QString> &versionId) const
{
    qint64 written = 0;
    bool writeFailed = false;
    try {
        getObjectRange(
            bucket, key, std::nullopt, 0,
            [&](const char *bytes, qsizetype size) {
                // A short write counts as a failure too, as the rest of the chunk would be missing
                // from the file.
                if (target.write(bytes, size) != size) {
                    writeFailed = true;
                    return false;
                }
                written += size;
                return true;
            },
            cancel, versionId);
    } catch (const HttpError &) {
        // Stopping the sink surfaces as an HttpError, just like a broken connection or a
        // cancellation. The flag tells them apart: when set, the device's own error text is
        // reported, otherwise the transport error goes on unchanged.
        if (writeFailed)
            throw StorageOperationError(
                QStringLiteral("Writing the download failed: ") + target.errorString());
        throw;
    }
    return written;
}

namespace {

// A header that is absent leaves its field as it was constructed. The service sends the ETag in
// quotes, and one pair is removed, so "abc" in quotes becomes abc.
S3PutResult putResultFrom(const S3Response &response)
{
    S3PutResult result;
    if (response.hasHeader("etag"))
        result.etag = stripOneQuotePair(QString::fromUtf8(response.header("etag")));
    if (response.hasHeader("x-amz-version-id"))
        result.versionId = QString::fromUtf8(response.header("x-amz-version-id"));
    return result;
}

} // namespace

S3PutResult S3Client::putObject(const QString &bucket, const QString &key, const QByteArray &data,
    const HttpHeaders &headers, const std::optional<CancelToken> &cancel) const
{
    S3RequestTarget target = checkedObjectTarget("PUT", bucket, key);
    target.headers = headers;
    S3SendOptions options = withCancel(cancel);
    options.body = data;
    // The body may be large: only a stalled transfer ends it, not the clock.
    options.timeout = std::chrono::milliseconds(0);
    const S3Response response = m_requester.sendS3Request(target, options);
    checkS3Response(response, 200);
    return putResultFrom(response);
}

// Reads from the device's current position and sends exactly the announced size; further bytes in
// the device are left unread.
S3PutResult S3Client::putObject(const QString &bucket, const QString &key, QIODevice &source, qint64 size,
    const HttpHeaders &headers, const std::optional<CancelToken> &cancel) const
{
    S3RequestTarget target = checkedObjectTarget("PUT", bucket, key);
    if (size < 0)
        throw StorageOperationError(QStringLiteral("The upload size must be known"));
    target.headers = headers;
    S3SendOptions options = withCancel(cancel);
    qint64 remaining = size;
    // Returns the number of bytes supplied, 0 at the end and -1 on failure. For size 10 and a
    // buffer of 4 the calls return 4, 4, 2 and then 0. The lambda refers to locals of this method,
    // so it must not be used after the send has returned.
    options.bodySource = [&source, &remaining](char *data, qint64 max) -> qint64 {
        // Has to be tested before the read: a read of zero bytes returns 0, which the check below
        // would take for a source that ended early.
        if (remaining == 0)
            return 0;
        const qint64 n = source.read(data, std::min(max, remaining));
        if (n <= 0)
            return -1; // shorter than announced: fail rather than send a truncated object
        remaining -= n;
        return n;
    };
    options.bodySize = size;
    options.timeout = std::chrono::milliseconds(0);
    const S3Response response = m_requester.sendS3Request(target, options);
    checkS3Response(response, 200);
    return putResultFrom(response);
}

// The version id selects the version of the source to copy, not of the destination.
S3CopyResult S3Client::copyObject(const QString &bucket, const QString &destinationKey, const QString &source,
    const std::optional<QString> &versionId, const HttpHeaders &extraHeaders) const
{
    S3RequestTarget target = checkedObjectTarget("PUT", bucket, destinationKey);
    checkObjectName(source);
    QByteArray copySource = encodeCopySource(source);
    // Added after the encoding so that the question mark stays a separator and does not become
    // part of the key, as in "photos/a.jpg?versionId=3".
    if (versionId)
        copySource += "?versionId=" + versionId->toUtf8();
    target.headers = extraHeaders;
    target.headers.append({ "x-amz-copy-source", copySource });
    S3SendOptions options;
    options.timeout = kCopyTimeout;
    const S3Response response = m_requester.sendS3Request(target, options);
    checkS3Response(response);
    // A copy can fail after its 200 head was sent; the body then holds an error.
    const XmlElement root = parseXml(response.body);
    // The status check above cannot see such a failure, so the root element's name decides.
    // Without this test a failed copy would go on to be read as a result.
    if (root.name == u"Error") {
        const S3ErrorRecord record = S3ErrorRecord::fromXml(root);
        throw S3ResponseError(record.message, record, response);
    }
    return parseCopyResult(response.body);
}

// In a versioned bucket a delete without a version id only adds a delete marker, while one with an
// id removes that version for good.
void S3Client::deleteObject(
    const QString &bucket, const QString &key, const std::optional<QString> &versionId) const
{
    const S3RequestTarget target = checkedObjectTarget("DELETE", bucket, key, versionId);
    const S3Response response = m_requester.sendS3Request(target);
    checkS3Response(response);
}

// S3 answers 200 even when single keys could not be deleted, so a normal return does not mean that
// all of them are gone. Callers have to look at the errors in the result, as the two bulk methods
// below do.
S3DeleteObjectsResult S3Client::deleteObjectsBatch(
    const QString &bucket, const QList<ObjectVersionRef> &objects, bool quiet) const
{
    checkBucketName(bucket);
    if (objects.size() > kMaxDeleteBatch)
        throw S3TooManyObjectsError(QStringLiteral("removeObjects maximum 1000 objects limit exceeded"));
    S3RequestTarget target;
    target.method = "POST";
    target.bucket = bucket;
    target.rawQuery = QStringLiteral("delete");
    S3SendOptions options;
    options.body = deleteObjectsXml(objects, quiet).toUtf8();
    options.timeout = kDeleteTimeout;
    // Computed from the finished XML; S3 requires a body checksum for this operation.
    target.headers.append({ "Content-MD5", s3ContentMd5(options.body) });
    const S3Response response = m_requester.sendS3Request(target, options);
    checkS3Response(response, 200);
    S3DeleteObjectsResult result = parseDeleteObjectsResult(response.body);
    // The bulk methods pass on only a count, so this log entry is where the reasons for single
    // keys can be found. The body is redacted before it is logged.
    if (!result.errors.isEmpty())
        Logger::get(QString::fromLatin1(kInstanceLoggerName))
            .warning(QStringLiteral("DeleteObjects with Errors: ") + redactS3Body(response.body));
    return result;
}

// Zero failures return normally. The noun is passed in the singular and gets its "s" here: 3
// failures in 1200 read "Deleting 3 out of 1200 objects has failed."
void S3Client::failOnDeleteErrors(qsizetype failed, qsizetype total, const QString &noun) const
{
    if (failed == 1)
        throw StorageOperationError(
            QStringLiteral("Deleting %1 has failed. Check logs for more details.").arg(noun));
    if (failed > 1)
        throw StorageOperationError(
            QStringLiteral("Deleting %1 out of %2 %3s has failed. Check logs for more details.")
                .arg(failed)
                .arg(total)
                .arg(noun));
}

void S3Client::deleteObjectVersions(const QString &bucket, const QList<ObjectVersionRef> &objects) const
{
    qsizetype failed = 0;
    // 2500 versions go out as 1000, 1000 and 500. Errors reported for single entries are added up
    // and the loop goes on, but an exception from a batch, such as a lost connection, leaves the
    // later batches unsent.
    for (const auto &batch : splitIntoBatches(objects, kMaxDeleteBatch))
        failed += deleteObjectsBatch(bucket, batch, true).errors.size();
    failOnDeleteErrors(failed, objects.size(), QStringLiteral("object version"));
}

void S3Client::deleteObjects(const QString &bucket, const QStringList &keys) const
{
    checkBucketName(bucket);
    // In quiet mode the reply lists only the failures. Providers with this quirk get the verbose
    // form instead; the count below uses only the errors, so it works for both.
    const bool quiet = !settings().quirks.testFlag(S3ProviderQuirk::NoQuietDelete);
    QList<ObjectVersionRef> refs;
    refs.reserve(keys.size());
    // No version id is set, so in a versioned bucket these deletes add delete markers and keep the
    // older versions.
    for (const QString &key : keys)
        refs.append({ key, std::nullopt });
    qsizetype failed = 0;
    for (const auto &batch : splitIntoBatches(refs, kMaxDeleteBatch))
        failed += deleteObjectsBatch(bucket, batch, quiet).errors.size();
    failOnDeleteErrors(failed, keys.size(), QStringLiteral("object"));
}

void S3Client::createBucket(const QString &bucket) const
{
    checkBucketName(bucket);
    const QString region = settings().region.value_or(QStringLiteral("us-east-1"));
    S3RequestTarget target;
    target.method = "PUT";
    target.bucket = bucket;
    S3SendOptions options;
    // The bucket does not exist yet and has no region to look up, so the request uses the one it
    // is to be created in.
    options.region = region;
    // us-east-1 is S3's default and is not accepted as a location constraint, so that region is
    // requested by sending no body.
    if (region != u"us-east-1")
        options.body = createBucketXml(region).toUtf8();
    const S3Response response = m_requester.sendS3Request(target, options);
    checkS3Response(response);
}

// S3 refuses to delete a bucket that still holds objects or versions, so the caller has to empty
// it first.
void S3Client::deleteBucket(const QString &bucket) const
{
    checkBucketName(bucket);
    S3RequestTarget target;
    target.method = "DELETE";
    target.bucket = bucket;
    S3SendOptions options;
    options.region = settings().region.value_or(QStringLiteral("us-east-1"));
    const S3Response response = m_requester.sendS3Request(target, options);
    checkS3Response(response);
}

void S3Client::putBucketCors(const QString &bucket, const QByteArray &corsXml) const
{
    checkBucketName(bucket);
    S3RequestTarget target;
    target.method = "PUT";
    target.bucket = bucket;
    target.rawQuery = QStringLiteral("cors");
    // The caller's XML is sent unchanged, and the digest is taken over those same bytes.
    target.headers.append({ "Content-MD5", s3ContentMd5(corsXml) });
    S3SendOptions options;
    options.body = corsXml;
    const S3Response response = m_requester.sendS3Request(target, options);
    checkS3Response(response, 200);
}

// Returns the XML as received, without parsing it. S3 answers 404 for a bucket that has no CORS
// rules, so that case fails the status check and does not give an empty result.
QByteArray S3Client::getBucketCors(const QString &bucket) const
{
    checkBucketName(bucket);
    S3RequestTarget target;
    target.bucket = bucket;
    target.rawQuery = QStringLiteral("cors");
    const S3Response response = m_requester.sendS3Request(target);
    checkS3Response(response, 200);
    return response.body;
}

QByteArray S3Client::presignGetUrl(const QString &bucket, const QString &key, qint64 expirySeconds,
    const QString &hostOverride, const std::optional<QString> &versionId) const
{
    // Only the upper limit is tested here: 604799 passes and 604800 is refused.
    if (expirySeconds > kMaxPresignedGetSeconds)
        throw S3InvalidExpiryError(QStringLiteral("Expiry time can't be longer than maximum of 604800s"));
    S3Query query;
    // The version id is handed over for signing with the rest of the query; adding it to a
    // finished URL would break the signature.
    if (versionId)
        query.append({ QStringLiteral("versionId"), versionId });
    return m_requester.presignS3Url("GET", bucket, key, expirySeconds, hostOverride, query);
}

// The upload has to send the headers given here with the same values, or the service rejects the
// signature.
QByteArray S3Client::presignPutUrl(
    const QString &bucket, const QString &key, const HttpHeaders &headers) const
{
    return m_requester.presignS3Url("PUT", bucket, key, kPresignedPutSeconds, {}, {}, headers);
}

} // namespace halvane
