/*
 * Signs S3 requests with AWS Signature Version 4, sends them and turns error replies into
 * exceptions. signS3Request resolves the region, builds the request, adds the headers to be signed
 * and rewrites the URL only after signing; perform then sends the result. sendS3Request leaves the
 * status to checkS3Response, while the streamed variant decides from the reply head whether the
 * body goes to the sink or into an error. Presigning puts the signature in the query and sends
 * nothing. Learnt bucket regions are shared through the client state and guarded by regionMutex.
 */
#include "s3/requests/s3_requester.h"

#include "core/network/redaction.h"
#include "s3/replies/s3_errors.h"
#include "s3/replies/s3_xml.h"
#include "s3/requests/sigv4.h"

#include "s3/requests/s3_logging.h"

#include <atomic>

namespace halvane {

namespace {

// Takes the place of the body hash when the body is streamed, TLS carries it, the request is
// anonymous or the URL is presigned.
const QByteArray kUnsignedPayload = "UNSIGNED-PAYLOAD";

// The signature of the request as it stands, with the connection's credentials.
SigV4Result signWithSettings(const S3Request &request, const QByteArray &payloadHash, const QDateTime &time,
    const QString &region, const S3ConnectionSettings &settings)
{
    SigV4Input input;
    input.method = request.method;
    input.encodedPath = request.path;
    input.queryText = request.query;
    input.headers = request.headers;
    input.payloadHash = payloadHash;
    input.time = time;
    input.region = region;
    input.accessKey = settings.accessKey;
    input.secretKey = settings.secretKey;
    return sigV4Sign(input);
}

// One HTTP client per worker thread keeps that thread's connections alive between requests.
// A request made from inside another's callback gets a client of its own.
class ThreadHttpClient
{
public:
    ThreadHttpClient()
    {
        // The slot belongs to this thread, so the flag needs no lock. A nested request finds it
        // set and must not reuse a client that is in the middle of a transfer.
        if (!slot().busy) {
            slot().busy = true;
            m_client = &slot().client;
        } else {
            m_own = std::make_unique<HttpClient>();
            m_client = m_own.get();
        }
    }
    ~ThreadHttpClient()
    {
        // m_own is filled just in the nested case, so the flag is cleared by the object that set
        // it and stays set while the outer request runs.
        if (!m_own)
            slot().busy = false;
    }
    HttpClient &operator*() { return *m_client; }

private:
    struct Slot
    {
        HttpClient client;
        bool busy = false;
    };
    static Slot &slot()
    {
        thread_local Slot s;
        return s;
    }
    HttpClient *m_client = nullptr;
    std::unique_ptr<HttpClient> m_own;
};

// An empty or unparsable body still yields a record, with the reason phrase as both code and
// message: a bare 404 reads "Not Found".
S3ErrorRecord recordFromBody(const S3Response &response)
{
    if (!response.body.isEmpty()) {
        try {
            return S3ErrorRecord::fromXml(parseXml(response.body));
        } catch (const S3XmlParseError &) {
            // A proxy's HTML page or similar: the status is what is known.
        }
    }
    S3ErrorRecord record;
    const QString reason = QString::fromLatin1(response.reasonPhrase);
    record.code = reason;
    record.message = reason;
    return record;
}

} // namespace

void checkS3Response(const S3Response &response, std::optional<int> expectedStatus)
{
    if (response.status > 399) {
        S3ErrorRecord record = recordFromBody(response);
        // Copied beforehand because the record is moved in the same call, where the order of
        // argument evaluation is not fixed.
        std::optional<QString> message = record.message;
        throw S3ResponseError(message, std::move(record), response);
    }
    if (expectedStatus && *expectedStatus != response.status) {
        throw S3ResponseError(QStringLiteral("%1 expected, got %2").arg(*expectedStatus).arg(response.status),
            std::nullopt, response);
    }
}

S3Requester::S3Requester(std::shared_ptr<S3ClientState> state)
    : m_state(std::move(state))
{ }

bool S3Requester::anonymous() const
{
    return settings().accessKey.isEmpty() && settings().secretKey.isEmpty();
}

bool S3Requester::signPayload() const
{
    return !anonymous() && !settings().useSsl;
}

QDateTime S3Requester::now() const
{
    // A supplied clock may return local time, while the signed timestamp has to be UTC.
    return settings().clock ? settings().clock().toUTC() : QDateTime::currentDateTimeUtc();
}

// Answers from the configured region, then from the cache, then by a location request. The lock is
// dropped before the request, so other buckets are not held up by the network; two threads may
// then ask for the same bucket, and the later insert wins. A failed lookup throws before the
// insert, so nothing is cached for it.
QString S3Requester::getBucketRegion(const QString &bucket) const
{
    checkBucketName(bucket);
    if (settings().region)
        return *settings().region;
    {
        QMutexLocker lock(&m_state->regionMutex);
        const auto it = m_state->bucketRegions.constFind(bucket);
        if (it != m_state->bucketRegions.constEnd())
            return *it;
    }
    S3RequestTarget target;
    target.bucket = bucket;
    // The absent value writes a bare "location" without "=".
    target.query = { { QStringLiteral("location"), std::nullopt } };
    S3SendOptions options;
    // A fixed region here keeps signS3Request from calling getBucketRegion again, which would
    // recurse without end.
    options.region.emplace(QStringLiteral("us-east-1"));
    const S3Response response = sendS3Request(target, options);
    checkS3Response(response);
    const XmlElement root = parseXml(response.body);
    // LocationConstraint is accepted both as the root and as an element further down.
    const XmlElement *location
        = root.name == u"LocationConstraint" ? &root : root.firstDescendant(u"LocationConstraint");
    if (!location)
        throw S3XmlMissingElementError(QStringLiteral("The location reply has no LocationConstraint"));
    QString region = location->text().trimmed();
    // S3 reports us-east-1 as an empty LocationConstraint.
    if (region.isEmpty())
        region = QStringLiteral("us-east-1");
    QMutexLocker lock(&m_state->regionMutex);
    m_state->bucketRegions.insert(bucket, region);
    return region;
}

// Works on the URL after signing, so the signature is computed from the path and query as they
// were built. The escapes come before the proxy step, which leaves the characters of the prefix
// itself untouched.
QByteArray S3Requester::applyUrlRewrites(const QByteArray &url) const
{
    QByteArray out = url;
    if (settings().quirks.testFlag(S3ProviderQuirk::EscapeUrlSubDelimiters)) {
        out.replace("(", "%28")
            .replace(")", "%29")
            .replace("$", "%24")
            .replace(",", "%2C")
            .replace("'", "%27");
    }
    if (!settings().corsProxyPrefix.isEmpty()) {
        QByteArray inner = out;
        // An unescaped "&" would end the inner URL early when the proxy takes it as a query value:
        // "a=1&b=2" becomes "a=1%26b=2".
        inner.replace("&", "%26");
        out = settings().corsProxyPrefix.toUtf8() + inner;
    }
    return out;
}

S3Request S3Requester::signS3Request(const S3RequestTarget &target, const S3SendOptions &options) const
{
    // The region comes from the options, then the bucket, then the settings, then us-east-1. For a
    // target with a bucket this can send a location request first, so signing may block and may
    // throw.
    std::optional<QString> knownRegion = options.region;
    if (!knownRegion && !target.bucket.isEmpty())
        knownRegion = getBucketRegion(target.bucket);
    if (!knownRegion)
        knownRegion = settings().region;
    const QString region = knownRegion.value_or(QStringLiteral("us-east-1"));

    S3Request request = buildS3Request(settings(), target, region);
    const bool streamed = bool(options.bodySource);
    // A body source wins over options.body, which is then ignored.
    if (streamed) {
        request.bodySource = options.bodySource;
        request.bodySize = options.bodySize;
    } else {
        request.body = options.body;
    }

    // One reading of the clock serves both the date header and the signature; two readings could
    // differ by a second and the service would refuse the request.
    const QDateTime time = now();
    // A real hash is made just for a buffered body sent with credentials over plain HTTP. Hashing
    // a streamed body would mean reading the source before the send.
    const QByteArray payloadHash = signPayload() && !streamed ? sha256Hex(request.body) : kUnsignedPayload;
    const QByteArray userAgent
        = settings().userAgent.isEmpty() ? HttpClient::defaultUserAgent() : settings().userAgent;
    request.setHeader("user-agent", userAgent);
    request.setHeader("x-amz-date", sigV4AmzDate(time));
    request.setHeader("x-amz-content-sha256", payloadHash);

    // The headers set above must be in place by now to take part in the signature. Authorization
    // and content-length are added afterwards and stay outside it.
    const SigV4Result signature = signWithSettings(request, payloadHash, time, region, settings());
    request.setHeader("authorization", signature.authorization);

    // A streamed body with a negative size gets no content-length header.
    if (!streamed)
        request.setHeader("content-length", QByteArray::number(request.body.size()));
    else if (request.bodySize >= 0)
        request.setHeader("content-length", QByteArray::number(request.bodySize));

    const QByteArray url = request.url();
    const QByteArray rewritten = applyUrlRewrites(url);
    // rewrittenUrl stays empty when nothing changed, so url() goes on building from the parts.
    if (rewritten != url)
        request.rewrittenUrl = rewritten;
    return request;
}

// Sends one signed request and converts the reply without judging its status. Cancellation by the
// caller and the head timeout both stop the transfer through the local abort token, and timedOut
// tells them apart afterwards.
S3Response S3Requester::perform(const S3Request &request, const S3SendOptions &options,
    const std::function<bool(const char *, qsizetype)> &sink,
    const std::function<void(const HttpResponse &)> &onHead) const
{
    HttpRequest http;
    http.method = request.method;
    http.url = request.url();
    for (const auto &header : request.headers) {
        // libcurl writes Host from the URL, which is right both direct and through a proxy prefix.
        if (header.first.compare("host", Qt::CaseInsensitive) != 0)
            http.headers.append(header);
    }
    http.body = request.body;
    http.bodySource = request.bodySource;
    http.bodySize = request.bodySize;
    // The headers already carry the user-agent set by signS3Request, so the client must not add
    // another.
    http.addUserAgent = false;
    http.lowSpeedBytesPerSecond = 1;
    http.lowSpeedTime = settings().stallTimeout;

    // The time limit covers the wait for the reply; a request past it is aborted, not left running.
    const auto started = std::chrono::steady_clock::now();
    const auto limit = options.timeout;
    std::atomic_bool headSeen = false;
    std::atomic_bool timedOut = false;
    CancelToken abort;
    // The callbacks refer to locals of this function and must not run after it has returned.
    HttpCallbacks callbacks;
    callbacks.cancel = abort;
    callbacks.onHead = [&](const HttpResponse &head) {
        headSeen = true;
        if (onHead)
            onHead(head);
    };
    callbacks.onProgress = [&](qint64, qint64, qint64 received, qint64) {
        // The client watches a single token, which the timeout needs as well, so the caller's
        // token is polled here and passed on.
        if (options.cancel && options.cancel->isCancelled()) {
            abort.cancel();
            return;
        }
        // Received bytes also count as an arrived head and end the time limit.
        if (received > 0)
            headSeen = true;
        // With the default of 20 s, a head that arrives after 5 s lets the body take minutes,
        // while a silent service is cut off at the first progress call past 20 s. A limit of 0
        // turns the check off.
        if (limit.count() > 0 && !headSeen && std::chrono::steady_clock::now() - started > limit) {
            timedOut = true;
            abort.cancel();
        }
    };
    if (sink)
        callbacks.bodySink = sink;

    qCDebug(lcS3).noquote() << request.method << redactUrl(QString::fromUtf8(http.url));
    HttpResponse reply;
    {
        ThreadHttpClient client;
        try {
            // A token cancelled earlier stops the request before it is handed to the client. The
            // handler below passes this error on unchanged, as timedOut is still false.
            if (options.cancel && options.cancel->isCancelled())
                throw HttpError(HttpError::Kind::Cancelled, QStringLiteral("Request cancelled"));
            reply = (*client).send(http, callbacks);
        } catch (const HttpError &error) {
            // The timeout aborts through the cancel token, so the resulting error is replaced by
            // one that names the timeout and its limit.
            if (timedOut)
                throw HttpError(HttpError::Kind::Timeout,
                    QStringLiteral("%1 %2 timed out after %3 ms")
                        .arg(QString::fromLatin1(request.method), redactUrl(QString::fromUtf8(http.url)))
                        .arg(limit.count()));
            throw;
        }
    }

    S3Response response;
    response.status = reply.status;
    response.reasonPhrase = httpReasonPhrase(reply.status);
    // S3Response looks names up by exact match, so they are lowered once here.
    for (const auto &[name, value] : reply.headers)
        response.headers.append({ name.toLower(), value });
    response.body = std::move(reply.body);
    return response;
}

S3Response S3Requester::sendS3Request(const S3RequestTarget &target, const S3SendOptions &options) const
{
    return perform(signS3Request(target, options), options, {}, {});
}

S3Response S3Requester::sendStreamedS3Request(const S3RequestTarget &target, const S3SendOptions &options,
    const QList<int> &acceptedStatuses, const std::function<bool(const char *, qsizetype)> &sink) const
{
    const S3Request request = signS3Request(target, options);
    bool accepted = false;
    QByteArray errorBody;
    // The head has to be seen before the first body bytes: until then accepted is false and the
    // bytes are collected as an error body.
    const auto onHead = [&](const HttpResponse &head) {
        accepted = head.status <= 399 && acceptedStatuses.contains(head.status);
    };
    const auto routeBody = [&](const char *data, qsizetype size) {
        if (accepted)
            return sink(data, size);
        // Error bodies are small; a huge one is not an S3 error reply.
        if (errorBody.size() < 1024 * 1024)
            errorBody.append(data, size);
        return true;
    };
    S3Response head = perform(request, options, routeBody, onHead);
    if (head.status > 399 || !acceptedStatuses.contains(head.status)) {
        // The body went through routeBody, so the collected bytes are put back for the error
        // record.
        head.body = errorBody;
        // This call throws for such a status. What follows serves lower ones, such as a 200 where
        // 206 was required: "[206] expected, got 200".
        if (head.status > 399)
            checkS3Response(head);
        QStringList list;
        for (int status : acceptedStatuses)
            list.append(QString::number(status));
        throw S3ResponseError(
            QStringLiteral("[%1] expected, got %2").arg(list.join(QStringLiteral(", "))).arg(head.status),
            std::nullopt, head);
    }
    return head;
}

QByteArray S3Requester::presignS3Url(const QByteArray &method, const QString &bucket, const QString &key,
    qint64 lifetimeSeconds, const QString &hostOverride, const S3Query &query,
    const HttpHeaders &headers) const
{
    S3RequestTarget target = checkedObjectTarget(method, bucket, key);
    const QString region = settings().region.value_or(QStringLiteral("us-east-1"));
    const QDateTime time = now();

    target.hostOverride = hostOverride;
    target.query = query;
    target.headers = headers;
    S3Request request = buildS3Request(settings(), target, region);

    // Both ends of the range are accepted; 604800 is 7 × 86400 seconds.
    if (lifetimeSeconds < 1)
        throw S3InvalidExpiryError(QStringLiteral("expires param cannot be less than 1 seconds"));
    if (lifetimeSeconds > 604800)
        throw S3InvalidExpiryError(QStringLiteral("expires param cannot be greater than 7 days"));

    const QByteArray amzDate = sigV4AmzDate(time);
    // The first eight characters of the timestamp are its day. The scope has to name the same day
    // and region that the signature is made with.
    const QByteArray scope = amzDate.left(8) + '/' + region.toUtf8() + "/s3/aws4_request";
    // These names become part of the URL, and whoever uses it must send the same headers with the
    // same values.
    const QByteArray signedHeaders = sigV4SignedHeaders(request.headers);
    const S3Query presignQuery {
        { QStringLiteral("X-Amz-Algorithm"), QStringLiteral("AWS4-HMAC-SHA256") },
        { QStringLiteral("X-Amz-Credential"),
            settings().accessKey + QLatin1Char('/') + QString::fromUtf8(scope) },
        { QStringLiteral("X-Amz-Date"), QString::fromLatin1(amzDate) },
        { QStringLiteral("X-Amz-Expires"), QString::number(lifetimeSeconds) },
        { QStringLiteral("X-Amz-SignedHeaders"), QString::fromLatin1(signedHeaders) },
    };
    // The caller's query stays in front, and the signing parameters must join it before the
    // signature is computed, because SigV4 covers the whole query.
    if (!request.query.isEmpty())
        request.query += '&';
    request.query += encodeQuery(presignQuery);

    const SigV4Result signature = signWithSettings(request, kUnsignedPayload, time, region, settings());

    // The query is not empty by now, so "&" is the right separator. The signature comes last since
    // it cannot cover itself.
    QByteArray url = request.url() + "&X-Amz-Signature=" + signature.signature;
    // The same escapes as in applyUrlRewrites, made after signing; the proxy prefix is not added
    // to presigned URLs.
    if (settings().quirks.testFlag(S3ProviderQuirk::EscapeUrlSubDelimiters))
        url.replace("(", "%28")
            .replace(")", "%29")
            .replace("$", "%24")
            .replace(",", "%2C")
            .replace("'", "%27");
    return url;
}

} // namespace halvane
