/*
 * Sends HTTP requests through libcurl, blocking in send() or on a pool thread in sendAsync(). Each
 * send() resets the client's handle, sets every option again and runs the transfer, while the
 * callbacks share one Transfer object on its stack. Headers are collected first, then the head is
 * delivered once, then the body goes to the caller's sink or into the response. Callbacks record
 * why they stopped a transfer, because libcurl's result code alone does not tell these cases
 * apart. An HTTP error status such as 404 is a normal response here, not an exception.
 */
#include "core/network/http_client.h"

#include "core/network/trusted_ca_context.h"
#include "core/network/trusted_ca_store.h"

#include <QMutex>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace halvane {

namespace {

QMutex userAgentMutex;
QByteArray userAgentValue = "Halvane";

void initCurlOnce()
{
    // Global set-up must not run twice at once, and clients may be created on several threads.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Per-transfer state reached from libcurl's callbacks.
struct Transfer
{
    // Borrowed from the arguments of send(), which blocks until the transfer ends and so outlives
    // every callback.
    const HttpRequest *request = nullptr;
    const HttpCallbacks *callbacks = nullptr;
    CURL *curl = nullptr;
    HttpResponse response;
    bool headDelivered = false;
    bool sinkRefused = false;
    bool sourceFailed = false;
    qint64 memoryOffset = 0;

    // Runs before the first body byte, or from send() when the response had no body. The status is
    // filled in only here, so onHead is the earliest point where a caller can read it.
    void deliverHead()
    {
        if (headDelivered)
            return;
        headDelivered = true;
        long code = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        response.status = int(code);
        if (callbacks->onHead)
            callbacks->onHead(response);
    }
};

size_t onHeader(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t length = size * count;
    // The data is not null-terminated, so the length has to be passed along.
    QByteArray line(data, qsizetype(length));
    if (line.startsWith("HTTP/")) {
        // A new status line (after 100-continue or a redirect) starts the header list again.
        t->response.headers.clear();
        return length;
    }
    line = line.trimmed();
    const qsizetype colon = line.indexOf(':');
    // Skips the blank line that ends the headers and lines without a name. "ETag: abc" is stored
    // as "ETag" and "abc"; further colons stay in the value. Repeated headers are kept as separate
    // entries.
    if (colon > 0)
        t->response.headers.append({ line.left(colon).trimmed(), line.mid(colon + 1).trimmed() });
    return length;
}

size_t onBody(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t length = size * count;
    t->deliverHead();
    if (t->callbacks->bodySink) {
        if (!t->callbacks->bodySink(data, qsizetype(length))) {
            // Returning 0 for a chunk makes libcurl fail with a write error; the flag lets send()
            // report Aborted instead of Network.
            t->sinkRefused = true;
            return 0;
        }
        return length;
    }
    t->response.body.append(data, qsizetype(length));
    return length;
}

// Returning 0 ends the body. The abort value yields the same result code as a cancelled transfer,
// so sourceFailed is what tells them apart.
size_t onRead(char *buffer, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const qint64 max = qint64(size * count);
    if (t->request->bodySource) {
        const qint64 n = t->request->bodySource(buffer, max);
        if (n < 0) {
            t->sourceFailed = true;
            return CURL_READFUNC_ABORT;
        }
        return size_t(n);
    }
    // A body of 100000 bytes read with a max of 65536 gives 65536, then 34464, then 0.
    const qint64 left = t->request->body.size() - t->memoryOffset;
    const qint64 n = std::min(left, max);
    std::memcpy(buffer, t->request->body.constData() + t->memoryOffset, size_t(n));
    t->memoryOffset += n;
    return size_t(n);
}

int onSeek(void *user, curl_off_t offset, int origin)
{
    // Only in-memory bodies can be rewound (libcurl asks on a redirect or a retried connection).
    auto *t = static_cast<Transfer *>(user);
    // An offset equal to the body size is accepted; the next read then returns 0.
    if (t->request->bodySource || origin != SEEK_SET || offset < 0 || offset > t->request->body.size())
        return CURL_SEEKFUNC_CANTSEEK;
    t->memoryOffset = offset;
    return CURL_SEEKFUNC_OK;
}

int onProgress(void *user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow)
{
    // libcurl calls this during the whole transfer, also while no data moves, so a cancel gets
    // through on a stalled connection. A non-zero return aborts the transfer. Note the order:
    // libcurl passes download counts first, the caller's callback takes upload counts first.
    auto *t = static_cast<Transfer *>(user);
    if (t->callbacks->cancel.isCancelled())
        return 1;
    if (t->callbacks->onProgress)
        t->callbacks->onProgress(qint64(ulNow), qint64(ulTotal), qint64(dlNow), qint64(dlTotal));
    return 0;
}

// Covers only failures that send() has not already explained through its flags. Anything not
// listed, such as a failed name lookup or a refused connection, counts as Network.
HttpError::Kind kindOf(CURLcode code)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return HttpError::Kind::Timeout;
    case CURLE_ABORTED_BY_CALLBACK:
        return HttpError::Kind::Cancelled;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return HttpError::Kind::Tls;
    default:
        return HttpError::Kind::Network;
    }
}

} // namespace

HttpError::HttpError(Kind kind, const QString &message)
    : std::runtime_error(message.toStdString())
    , m_kind(kind)
{ }

// The first match wins when a header is repeated. A missing header and an empty one both give an
// empty array; hasHeader() tells them apart.
QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (sameName(key, name))
            return value;
    }
    return {};
}

bool HttpResponse::hasHeader(const QByteArray &name) const
{
    for (const auto &entry : headers) {
        if (sameName(entry.first, name))
            return true;
    }
    return false;
}

struct HttpClient::Impl
{
    // A libcurl handle must not be used by two threads at once, so a client belongs to one thread
    // at a time. It is null when creation failed, which send() reports.
    CURL *curl = nullptr;
};

HttpClient::HttpClient()
    : d(std::make_unique<Impl>())
{
    initCurlOnce();
    d->curl = curl_easy_init();
}

HttpClient::~HttpClient()
{
    if (d->curl)
        curl_easy_cleanup(d->curl);
}

HttpResponse HttpClient::send(const HttpRequest &request, const HttpCallbacks &callbacks)
{
    if (!d->curl)
        throw HttpError(HttpError::Kind::Network, QStringLiteral("HTTP client could not be initialised"));
    CURL *curl = d->curl;
    // Reset keeps the connection cache, so a worker's requests reuse their connection.
    curl_easy_reset(curl);

    Transfer t;
    t.request = &request;
    t.callbacks = &callbacks;
    t.curl = curl;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    const QByteArray url = request.url;
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    // Sends a path such as "/a/../b" as written; libcurl would otherwise shorten it to "/b".
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    // Keeps libcurl from using signals for timeouts, which does not suit a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    if (request.receiveBufferSize > 0)
        curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, request.receiveBufferSize);
    // Progress is off by default; without this line onProgress would not run and cancelling would
    // have no effect.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(request.connectTimeout.count()));
    if (request.timeout.count() > 0)
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(request.timeout.count()));
    // Both values are needed: the transfer fails as a timeout when its speed stays below the limit
    // for that long.
    if (request.lowSpeedBytesPerSecond > 0 && request.lowSpeedTime.count() > 0) {
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, request.lowSpeedBytesPerSecond);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(request.lowSpeedTime.count()));
    }
    // Without this a 3xx answer is returned to the caller as it is. An eleventh redirect fails the
    // request.
    if (request.followRedirects) {
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    }
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");

    // The reset above dropped any earlier trust set-up, so it is applied for every request.
    const auto trust = TrustedCaContext::installed();
    if (trust)
        installTrustedCa(curl, trust);

    const QByteArray method = request.method.toUpper();
    const bool hasStream = bool(request.bodySource);
    // A HEAD request sends no body, even if the caller supplied one.
    if (method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (method != "GET" || hasStream || !request.body.isEmpty()) {
        // Every body goes through the read callback, so curl adds no form content type.
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, onRead);
        curl_easy_setopt(curl, CURLOPT_READDATA, &t);
        curl_easy_setopt(curl, CURLOPT_SEEKFUNCTION, onSeek);
        curl_easy_setopt(curl, CURLOPT_SEEKDATA, &t);
        // A negative bodySize means the length is unknown and is not announced. A POST without a
        // body still gets here and announces 0.
        const qint64 size = hasStream ? request.bodySize : request.body.size();
        if (size >= 0)
            curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
    }
    // Upload mode makes libcurl send PUT, so other methods must be named, including a GET that
    // carries a body. Plain GET, HEAD and PUT already come out right.
    if (method != "GET" && method != "HEAD" && method != "PUT")
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.constData());
    else if (method == "GET" && (hasStream || !request.body.isEmpty()))
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "GET");

    curl_slist *headerList = nullptr;
    bool hasUserAgent = false;
    for (const auto &[name, value] : request.headers) {
        if (sameName(name, "user-agent"))
            hasUserAgent = true;
        // "Name;" is libcurl's way to send a header with an empty value.
        const QByteArray line = value.isEmpty() ? name + ';' : name + ": " + value;
        headerList = curl_slist_append(headerList, line.constData());
    }
    // A User-Agent from the caller, in any letter case, wins over the default. The temporary
    // string is fine because libcurl copies what is appended.
    if (!hasUserAgent && request.addUserAgent)
        headerList = curl_slist_append(headerList, ("User-Agent: " + defaultUserAgent()).constData());
    // No 100-continue round trip, and no headers of curl's own that a signature would not cover.
    headerList = curl_slist_append(headerList, "Expect:");
    headerList = curl_slist_append(headerList, "Accept:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList);

    const CURLcode code = curl_easy_perform(curl);
    // libcurl reads the list during the transfer and does not own it, so it is freed only now and
    // before any throw.
    curl_slist_free_all(headerList);

    if (code != CURLE_OK) {
        // The flags come before the result code: a failed source would otherwise look like a
        // cancel, and a refused sink like a network error.
        if (t.sinkRefused)
            throw HttpError(HttpError::Kind::Aborted, QStringLiteral("The response body was refused"));
        if (t.sourceFailed)
            throw HttpError(HttpError::Kind::Aborted, QStringLiteral("The request body could not be read"));
        if (code == CURLE_ABORTED_BY_CALLBACK)
            throw HttpError(HttpError::Kind::Cancelled, QStringLiteral("Request cancelled"));
        const QString detail = errorBuffer[0] ? QString::fromUtf8(errorBuffer).trimmed()
                                              : QString::fromUtf8(curl_easy_strerror(code));
        throw HttpError(kindOf(code), detail);
    }
    // Covers responses without body bytes, such as 204 or HEAD, where onBody did not deliver the
    // head.
    t.deliverHead();
    return std::move(t.response);
}

// Request and callbacks are moved into the task, so the caller need not keep them. Each call has
// its own client and thus opens its own connection, and it occupies a pool thread until done.
// Exceptions reach the caller through the future.
QFuture<HttpResponse> HttpClient::sendAsync(HttpRequest request, HttpCallbacks callbacks)
{
    return QtConcurrent::run(
        [request = std::move(request), callbacks = std::move(callbacks)](QPromise<HttpResponse> &promise) {
            try {
                HttpClient client;
                promise.addResult(client.send(request, callbacks));
            } catch (...) {
                promise.setException(std::current_exception());
            }
        });
}

// Affects requests whose headers are built afterwards; one already under way keeps its old value.
void HttpClient::setDefaultUserAgent(const QByteArray &userAgent)
{
    QMutexLocker lock(&userAgentMutex);
    userAgentValue = userAgent;
}

QByteArray HttpClient::defaultUserAgent()
{
    QMutexLocker lock(&userAgentMutex);
    return userAgentValue;
}

} // namespace halvane
