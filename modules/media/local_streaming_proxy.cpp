#include "media/local_streaming_proxy.h"

#include "core/logging/logger.h"
#include "core/network/http_client.h"
#include "core/network/redaction.h"
#include "crypto/content_decryptor.h"
#include "crypto/content_format.h"
#include "crypto/crypto_error.h"
#include "crypto/encodings.h"
#include "media/streaming_range.h"
#include "media/streaming_url.h"

#include <QUrl>

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace halvane {

namespace {

constexpr char kServerName[] = "Halvane";
constexpr char kLoopbackHost[] = "127.0.0.1";

Logger &proxyLog()
{
    return Logger::get(QStringLiteral("StreamingProxy"));
}

bool sameText(const std::string &a, const char *b)
{
    return QByteArray::fromStdString(a).compare(b, Qt::CaseInsensitive) == 0;
}

// Request headers that belong to the player's own connection and are not forwarded.
bool isHopByHopOrOwnHeader(const std::string &name)
{
    for (const char *own :
        { "host", "range", "connection", "keep-alive", "proxy-connection", "te", "trailer",
            "transfer-encoding", "upgrade", "accept-encoding", "origin", "referer", "cookie", "authorization",
            "proxy-authorization", "via", "REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT" })
        if (sameText(name, own))
            return true;
    return false;
}

// Response headers that httplib writes itself or that describe the ciphertext.
bool isRewrittenResponseHeader(const QByteArray &name)
{
    for (const char *own : { "content-length", "content-range", "transfer-encoding", "content-encoding",
             "connection", "keep-alive", "content-md5", "accept-ranges", "content-type", "server" })
        if (name.compare(own, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Upstream bytes handed to the body sink at a time: a few blocks, so that most blocks open
// straight from the receive buffer instead of being gathered first.
constexpr long kReceiveBuffer = 2 * kChunkSealedSize;
// Plaintext buffers circulating between the fetching and the answering thread; they bound the
// memory of a request and are reused, so no block costs an allocation.
constexpr int kPlainBuffers = 2;

// The body of one request, decrypted on the fetching thread as it arrives and handed to the
// answering thread as plaintext: the decryption and the writes to the player run side by side.
class PlainStream
{
public:
    void setHead(const HttpResponse &head)
    {
        std::lock_guard lock(m_mutex);
        m_head = head;
        m_hasHead = true;
        m_changed.notify_all();
    }
    // Blocks until the head arrived or the request ended without one.
    std::optional<HttpResponse> waitForHead(QString &error)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_hasHead || m_ended; });
        if (!m_hasHead) {
            error = m_error;
            return std::nullopt;
        }
        return m_head;
    }
    // The answer is planned: the body bytes may flow (the fetching thread waits for this).
    void start(ContentDecryptor decryptor, const ProxyAnswerPlan &plan)
    {
        std::lock_guard lock(m_mutex);
        m_decryptor.emplace(std::move(decryptor));
        m_plan = plan;
        m_skip = plan.skip;
        for (int i = 0; i < kPlainBuffers; ++i) {
            QByteArray buffer;
            buffer.reserve(kReceiveBuffer + kChunkSealedSize);
            m_free.push_back(std::move(buffer));
        }
        m_changed.notify_all();
    }

    // Fetching thread: one piece of the upstream body; false stops the fetch.
    bool push(const char *data, qsizetype size)
    {
        if (m_work.capacity() == 0) {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return (m_decryptor && !m_free.empty()) || m_cancelled; });
            if (m_cancelled)
                return false;
            m_work = std::move(m_free.front());
            m_free.pop_front();
        }
        // The cipher state is the fetching thread's alone once the body flows.
        QString error;
        try {
            decrypt(QByteArrayView(data, size), m_work);
        } catch (const CryptoError &cryptoError) {
            error = cryptoError.message();
        }
        std::lock_guard lock(m_mutex);
        if (error.isEmpty() && m_finished && !m_complete)
            error = QStringLiteral("The object ended before the wanted range");
        if (!error.isEmpty()) {
            m_error = error;
            m_ended = true;
            m_changed.notify_all();
            return false;
        }
        if (!m_work.isEmpty()) {
            m_ready.push_back(std::move(m_work));
            m_work = QByteArray();
            m_changed.notify_all();
        }
        return !m_complete && !m_cancelled;
    }
    void end(const QString &error)
    {
        std::lock_guard lock(m_mutex);
        if (!m_ended) {
            m_ended = true;
            // Stopping once the wanted bytes are in is no failure.
            if (!m_complete)
                m_error = error;
        }
        m_changed.notify_all();
    }
    void cancel()
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
        m_changed.notify_all();
    }

    // Answering thread: the next plaintext into buffer (handing the previous one back); empty
    // once all of it was taken, false when the stream failed or ended short.
    bool take(QByteArray &buffer, QString &error)
    {
        std::unique_lock lock(m_mutex);
        if (buffer.capacity() > 0) {
            buffer.resize(0);
            m_free.push_back(std::move(buffer));
            buffer = QByteArray();
            m_changed.notify_all();
        }
        m_changed.wait(lock, [&] { return !m_ready.empty() || m_ended || m_cancelled; });
        if (!m_ready.empty()) {
            buffer = std::move(m_ready.front());
            m_ready.pop_front();
            return true;
        }
        if (m_complete)
            return true;
        error = m_error.isEmpty() ? QStringLiteral("The storage's answer ended early") : m_error;
        return false;
    }

private:
    // Appends the plaintext of the wanted bytes in data to plain; throws CryptoError.
    void decrypt(QByteArrayView data, QByteArray &plain)
    {
        const qint64 drop = std::min<qint64>(m_plan.discard - m_discarded, data.size());
        m_discarded += drop;
        data = data.sliced(drop);
        data = data.first(std::min<qint64>(data.size(), m_plan.cipherLength - m_consumed));
        m_consumed += data.size();
        const qsizetype at = plain.size();
        if (!data.isEmpty())
            m_decryptor->push(data, plain);
        bool finished = false;
        if (m_consumed >= m_plan.cipherLength && !m_finishedCipher) {
            m_finishedCipher = true;
            finished = true;
            m_decryptor->finish(plain, m_plan.reachesObjectEnd);
        }
        const qint64 skip = std::min<qint64>(m_skip, plain.size() - at);
        m_skip -= skip;
        if (skip > 0)
            plain.remove(at, skip);
        plain.resize(at + std::min<qint64>(plain.size() - at, m_plan.contentLength - m_emitted));
        m_emitted += plain.size() - at;
        std::lock_guard lock(m_mutex);
        m_complete = m_emitted >= m_plan.contentLength;
        m_finished = m_finished || finished;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    HttpResponse m_head;
    bool m_hasHead = false;
    bool m_ended = false;
    bool m_cancelled = false;
    bool m_complete = false; // all wanted plaintext decrypted
    bool m_finished = false; // the cipher saw the last wanted byte (set under the lock)
    QString m_error;
    std::deque<QByteArray> m_ready;
    std::deque<QByteArray> m_free;

    // The fetching thread's own from start() on.
    std::optional<ContentDecryptor> m_decryptor;
    ProxyAnswerPlan m_plan;
    QByteArray m_work;
    qint64 m_skip = 0;
    qint64 m_discarded = 0;
    qint64 m_consumed = 0;
    qint64 m_emitted = 0;
    bool m_finishedCipher = false;
};

// One upstream fetch on its own thread; stopping cancels it and joins.
class UpstreamFetch
{
public:
    UpstreamFetch(HttpRequest request)
        : m_stream(std::make_shared<PlainStream>())
    {
        request.receiveBufferSize = kReceiveBuffer;
        m_thread = std::thread([stream = m_stream, request = std::move(request), cancel = m_cancel] {
            HttpCallbacks callbacks;
            callbacks.cancel = cancel;
            callbacks.onHead = [&](const HttpResponse &head) { stream->setHead(head); };
            callbacks.bodySink = [&](const char *data, qsizetype size) { return stream->push(data, size); };
            try {
                HttpClient client;
                client.send(request, callbacks);
                stream->end({});
            } catch (const std::exception &error) {
                stream->end(QString::fromUtf8(error.what()));
            }
        });
    }
    ~UpstreamFetch() { stop(); }
    PlainStream &stream() { return *m_stream; }
    void stop()
    {
        m_cancel.cancel();
        m_stream->cancel();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::shared_ptr<PlainStream> m_stream;
    CancelToken m_cancel;
    std::thread m_thread;
};

// The plaintext of the wanted range, exactly contentLength bytes, as the fetch decrypts it.
class PlainBody
{
public:
    PlainBody(std::unique_ptr<UpstreamFetch> fetch, ContentDecryptor decryptor, const ProxyAnswerPlan &plan)
        : m_fetch(std::move(fetch))
    {
        m_fetch->stream().start(std::move(decryptor), plan);
    }

    // The next plaintext (empty at the end); false when the stream failed or ended short.
    bool next(QByteArrayView &out)
    {
        QString error;
        if (!m_fetch->stream().take(m_buffer, error)) {
            proxyLog().warning(QStringLiteral("Streaming proxy stream broke off: ") + redactSecrets(error));
            m_fetch->stop();
            return false;
        }
        out = m_buffer;
        return true;
    }
    void stop() { m_fetch->stop(); }

private:
    std::unique_ptr<UpstreamFetch> m_fetch;
    QByteArray m_buffer;
};

void answerEmpty(httplib::Response &response, int status)
{
    response.status = status;
    response.set_content(std::string(), "text/plain");
}

} // namespace

struct LocalStreamingProxy::Impl
{
    mutable std::mutex mutex;
    StorageProfile profile;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    // The server's connection queue while it serves.
    std::atomic<ProxyConnectionQueue *> queue { nullptr };

    StorageProfile currentProfile() const
    {
        std::lock_guard lock(mutex);
        return profile;
    }

    void handle(const httplib::Request &request, httplib::Response &response);
};

void LocalStreamingProxy::Impl::handle(const httplib::Request &request, httplib::Response &response)
{
    // The URL names the stream by its token; object URL and keys never leave this process.
    const auto stream = streamingUrlParts(streamingTokenOfPath(QByteArray::fromStdString(request.path)));
    if (!stream)
        return answerEmpty(response, 404);
    const bool isV2 = stream->isV2;
    const QUrl upstreamUrl(stream->objectUrl, QUrl::StrictMode);
    const StorageProfile handlerProfile = currentProfile();
    if (!isProfileStorageUrl(handlerProfile, upstreamUrl)) {
        proxyLog().warning(
            QStringLiteral("Streaming proxy refused an upstream outside the profile's storage: ")
            + redactUrl(upstreamUrl.toString()));
        return answerEmpty(response, 403);
    }
    const QByteArray &nonce = stream->nonce;
    const QByteArray &contentKey = stream->key;
    if (nonce.size() != (isV2 ? kNonceSizeV2 : kNonceSizeV1) || contentKey.size() != kContentKeySize)
        return answerEmpty(response, 400);

    const PlainRangeRequest range
        = parsePlainRange(QByteArray::fromStdString(request.get_header_value("range")));
    const UpstreamRangePlan plan = planUpstreamRange(range, isV2);

    HttpRequest upstream;
    upstream.method = "GET";
    upstream.url = upstreamUrl.toEncoded();
    for (const auto &[name, value] : request.headers)
        if (!isHopByHopOrOwnHeader(name))
            upstream.headers.append(
                qMakePair(QByteArray::fromStdString(name), QByteArray::fromStdString(value)));
    upstream.headers.append(qMakePair(QByteArray("range"), plan.rangeHeader()));
    upstream.headers.append(qMakePair(QByteArray("accept-encoding"), QByteArray("identity")));
    upstream.headers.append(
        qMakePair(QByteArray("via"), QByteArray::fromStdString(request.version) + ' ' + kServerName));
    upstream.followRedirects = false;
    auto fetch = std::make_unique<UpstreamFetch>(upstream);

    QString error;
    const auto head = fetch->stream().waitForHead(error);
    if (!head)
        throw StreamingProxyError(QStringLiteral("The storage request failed: ") + error);
    if (head->status == 416) {
        // A start past the last block: tell the player the plaintext size it may ask within.
        const QByteArray range = head->header("content-range").trimmed();
        bool ok = false;
        const qint64 encryptedTotal = range.startsWith("bytes */") ? range.mid(8).toLongLong(&ok) : 0;
        if (ok) {
            try {
                response.set_header("Content-Range",
                    "bytes */" + std::to_string(plainSizeFromEncrypted(encryptedTotal, isV2)));
            } catch (const CryptoError &) { }
        }
        return answerEmpty(response, 416);
    }
    if (head->status != 200 && head->status != 206) {
        // An error answer is passed on without its body: never as bytes for the player.
        proxyLog().warning(QStringLiteral("Streaming proxy upstream answered %1 for ").arg(head->status)
            + redactUrl(upstreamUrl.toString()));
        return answerEmpty(response, head->status);
    }
    const QByteArray encoding = head->header("content-encoding").trimmed();
    if (!encoding.isEmpty() && encoding.compare("identity", Qt::CaseInsensitive) != 0)
        throw StreamingProxyError(QStringLiteral("The storage answered with a content encoding"));

    UpstreamHead sizes;
    sizes.status = head->status;
    if (head->hasHeader("content-length")) {
        bool ok = false;
        sizes.contentLength = head->header("content-length").trimmed().toLongLong(&ok);
        if (!ok)
            throw StreamingProxyError(QStringLiteral("Unreadable content-length in the client response"));
    } else if (head->status == 206) {
        proxyLog().warning(QStringLiteral("Missing content-length in the client response. Range: ")
            + QString::fromStdString(request.get_header_value("range")));
        throw StreamingProxyError(QStringLiteral("Missing content-length in the client response"));
    }
    if (head->status == 206 && !parseContentRange(head->header("content-range"), sizes))
        throw StreamingProxyError(QStringLiteral("Missing content-range in the client response"));
    const ProxyAnswerPlan answer = planProxyAnswer(range, plan, sizes, isV2);

    for (const auto &[name, value] : head->headers)
        if (!isRewrittenResponseHeader(name))
            response.set_header(name.toStdString(), value.toStdString());
    QByteArray contentType = head->header("content-type").trimmed();
    if (contentType.isEmpty() || contentType == "application/octet-stream")
        contentType = "audio/mpeg";
    response.set_header("Accept-Ranges", "bytes");
    response.set_header("Server", kServerName);
    response.status = answer.status;
    if (!answer.contentRange.isEmpty())
        response.set_header("Content-Range", answer.contentRange.toStdString());
    if (answer.status == 416 || request.method == "HEAD" || answer.contentLength == 0) {
        fetch->stop();
        if (request.method == "HEAD" && answer.status != 416) {
            response.set_header("Content-Length", std::to_string(answer.contentLength));
            response.set_header("Content-Type", contentType.toStdString());
            return;
        }
        response.set_content(std::string(), contentType.toStdString());
        return;
    }

    auto body = std::make_shared<PlainBody>(std::move(fetch),
        ContentDecryptor::forRange(isV2, contentKey, nonce, quint64(answer.firstBlock)), answer);
    response.set_content_provider(
        size_t(answer.contentLength), contentType.toStdString(),
        [body](size_t, size_t, httplib::DataSink &sink) {
            QByteArrayView out;
            if (!body->next(out))
                return false;
            return out.isEmpty() || sink.write(out.constData(), size_t(out.size()));
        },
        [body](bool) { body->stop(); });
}

LocalStreamingProxy::LocalStreamingProxy(
    const StorageProfile &profile, int port, bool anyFreePortWhenTaken, ProxyConnectionLimits limits)
    : d(std::make_unique<Impl>())
{
    d->profile = profile;
    Impl *impl = d.get();
    impl->server.set_pre_routing_handler(
        [impl](const httplib::Request &request, httplib::Response &response) {
            // Only our own players: GET and HEAD, this run's token, no web page.
            if (request.method != "GET" && request.method != "HEAD") {
                response.set_header("Allow", "GET, HEAD");
                answerEmpty(response, 405);
                return httplib::Server::HandlerResponse::Handled;
            }
            if (ProxyConnectionQueue *queue = impl->queue.load())
                queue->headersReceived(request.remote_port);
            if (request.has_header("Origin")) {
                answerEmpty(response, 403);
                return httplib::Server::HandlerResponse::Handled;
            }
            // The handler maps ranges onto plaintext itself; httplib must not slice the answer again.
            const_cast<httplib::Request &>(request).ranges.clear();
            return httplib::Server::HandlerResponse::Unhandled;
        });
    impl->server.Get(".*", [impl](const httplib::Request &request, httplib::Response &response) {
        try {
            impl->handle(request, response);
        } catch (const std::exception &error) {
            proxyLog().warning(QStringLiteral("Streaming proxy request failed: ")
                + redactSecrets(QString::fromUtf8(error.what())));
            response.status = 500;
            response.set_content("Internal Server Error", "text/plain");
        }
    });
    // One request per connection, and no connection waits long for its headers (see the queue).
    impl->server.set_keep_alive_max_count(1);
    impl->server.set_read_timeout(limits.headerTimeout);
    if (impl->server.bind_to_port(kLoopbackHost, port)) {
        impl->port = port;
    } else {
        const int other = anyFreePortWhenTaken ? impl->server.bind_to_any_port(kLoopbackHost) : -1;
        if (other <= 0)
            throw StreamingProxyError(
                QStringLiteral("Failed to start decryption proxy: port %1 on %2 is in use by "
                               "another program")
                    .arg(port)
                    .arg(QLatin1String(kLoopbackHost)));
        proxyLog().info(
            QStringLiteral("Streaming proxy port %1 is taken; serving on port %2").arg(port).arg(other));
        impl->port = other;
    }
    impl->server.new_task_queue = [impl, limits] {
        auto *queue = new ProxyConnectionQueue(impl->port, limits);
        impl->queue.store(queue);
        return queue;
    };
    impl->thread = std::thread([impl] {
        impl->server.listen_after_bind();
        impl->queue.store(nullptr);
    });
    // stop() is only heard once the accept loop runs.
    while (!impl->server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::fprintf(stdout, "Proxying at http://%s:%d\n", kLoopbackHost, impl->port);
    std::fflush(stdout);
}

LocalStreamingProxy::~LocalStreamingProxy()
{
    close();
}

void LocalStreamingProxy::setProfile(const StorageProfile &profile)
{
    std::lock_guard lock(d->mutex);
    d->profile = profile;
}

StorageProfile LocalStreamingProxy::profile() const
{
    return d->currentProfile();
}

QString LocalStreamingProxy::host() const
{
    return QString::fromLatin1(kLoopbackHost);
}

int LocalStreamingProxy::port() const
{
    return d->port;
}

bool LocalStreamingProxy::isRunning() const
{
    return d->thread.joinable() && d->server.is_running();
}

void LocalStreamingProxy::close()
{
    if (!d->thread.joinable())
        return;
    d->server.stop();
    d->thread.join();
}

} // namespace halvane
