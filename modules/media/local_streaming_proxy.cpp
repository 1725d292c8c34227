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
#include <vector>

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

// Upstream bytes handed to the body sink at a time.
constexpr long kReceiveBuffer = 2 * kChunkSealedSize;
// The ciphertext is decrypted in pieces of whole blocks, each opened on its own from its block
// number, so that two threads of the request decrypt side by side while the fetching thread
// receives and the answering thread writes to the player. The first piece is one block, so a
// seek's first bytes wait for no more than before.
constexpr qint64 kPieceBlocks = 4;
constexpr int kDecryptThreads = 2;
// Pieces being filled, decrypted or written at once: a request holds about
// 2 x kPiecesInFlight x kPieceBlocks blocks (2 MiB), in buffers reused for the whole stream.
constexpr int kPiecesInFlight = 4;

// The body of one request, from the upstream's ciphertext to the player's plaintext.
class PlainStream
{
public:
    PlainStream() = default;
    ~PlainStream() { stop(); }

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
        m_changed.wait(lock, [&] { return m_hasHead || m_fetchEnded; });
        if (!m_hasHead) {
            error = m_fetchError;
            return std::nullopt;
        }
        return m_head;
    }
    // The answer is planned: the body may flow (the fetching thread waits for this).
    void start(bool isV2, const QByteArray &contentKey, const QByteArray &nonce, const ProxyAnswerPlan &plan)
    {
        std::lock_guard lock(m_mutex);
        m_isV2 = isV2;
        m_contentKey = contentKey;
        m_nonce = nonce;
        m_plan = plan;
        m_skip = plan.skip;
        m_nextBlock = plan.firstBlock;
        m_started = true;
        for (int i = 0; i < kPiecesInFlight; ++i) {
            auto piece = std::make_unique<Piece>();
            piece->cipher.reserve(kPieceBlocks * kChunkSealedSize);
            piece->plain.reserve(kPieceBlocks * kChunkPlainSize);
            m_spare.push_back(std::move(piece));
        }
        for (int i = 0; i < kDecryptThreads; ++i)
            m_decryptThreads.emplace_back([this] { decryptPieces(); });
        m_changed.notify_all();
    }

    // Fetching thread: one piece of the upstream body; false stops the fetch.
    bool push(const char *data, qsizetype size)
    {
        if (!m_bodyFlows) {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_started || m_cancelled; });
            if (m_cancelled)
                return false;
            m_bodyFlows = true;
        }
        QByteArrayView view(data, size);
        const qint64 drop = std::min<qint64>(m_plan.discard - m_discarded, view.size());
        m_discarded += drop;
        view = view.sliced(drop);
        view = view.first(std::min<qint64>(view.size(), m_plan.cipherLength - m_consumed));
        while (!view.isEmpty()) {
            if (!m_filling) {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return !m_spare.empty() || m_cancelled || m_ended; });
                if (m_cancelled || m_ended)
                    return false;
                m_filling = std::move(m_spare.front());
                m_spare.pop_front();
            }
            // A piece ends after whole blocks; what would be left after it when shorter than a
            // block and the V2 footer joins it, as a short last block and the footer may straddle
            // a block boundary.
            const qint64 pieceStart = m_consumed - m_filling->cipher.size();
            qint64 pieceSize = (pieceStart == 0 ? 1 : kPieceBlocks) * kChunkSealedSize;
            if (m_plan.cipherLength - (pieceStart + pieceSize) < kChunkSealedSize + kFooterSize)
                pieceSize = m_plan.cipherLength - pieceStart;
            const qsizetype n = std::min<qsizetype>(view.size(), pieceSize - m_filling->cipher.size());
            m_filling->cipher.append(view.first(n));
            view = view.sliced(n);
            m_consumed += n;
            if (m_filling->cipher.size() == pieceSize)
                queueFilled();
        }
        std::lock_guard lock(m_mutex);
        // The rest of a longer upstream answer is not needed.
        return !m_cancelled && !m_ended && m_consumed < m_plan.cipherLength;
    }
    // Fetching thread: the upstream answer ended (error empty) or failed.
    void end(const QString &error)
    {
        std::lock_guard lock(m_mutex);
        m_fetchEnded = true;
        m_fetchError = error;
        m_changed.notify_all();
    }
    void cancel()
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
        m_changed.notify_all();
    }
    // Cancels and waits for the decrypting threads; not on one of them.
    void stop()
    {
        cancel();
        for (std::thread &thread : m_decryptThreads)
            if (thread.joinable())
                thread.join();
    }

    // Answering thread: the next plaintext (the previous one is given up); empty once all of
    // it was taken, false when the stream failed or ended short.
    bool take(QByteArrayView &out, QString &error)
    {
        std::unique_lock lock(m_mutex);
        if (m_taken) {
            recycle(std::move(m_taken));
            m_changed.notify_all();
        }
        if (m_emitted >= m_plan.contentLength)
            return true;
        m_changed.wait(lock, [&] {
            return (!m_pieces.empty() && m_pieces.front()->done) || m_cancelled
                || (m_fetchEnded && m_pieces.empty());
        });
        if (m_cancelled) {
            error = QStringLiteral("The stream was stopped");
            return false;
        }
        if (m_pieces.empty()) {
            error = m_fetchError.isEmpty() ? (m_consumed >= m_plan.cipherLength
                            ? QStringLiteral("The object ended before the wanted range")
                            : QStringLiteral("The storage's answer ended early"))
                                           : m_fetchError;
            return false;
        }
        m_taken = std::move(m_pieces.front());
        m_pieces.pop_front();
        if (!m_taken->error.isEmpty()) {
            error = m_taken->error;
            m_ended = true;
            m_changed.notify_all();
            return false;
        }
        QByteArrayView view(m_taken->plain);
        const qint64 skip = std::min<qint64>(m_skip, view.size());
        m_skip -= skip;
        view = view.sliced(skip);
        view = view.first(std::min<qint64>(view.size(), m_plan.contentLength - m_emitted));
        m_emitted += view.size();
        if (m_taken->last && m_emitted < m_plan.contentLength) {
            error = QStringLiteral("The object ended before the wanted range");
            m_ended = true;
            m_changed.notify_all();
            return false;
        }
        out = view;
        return true;
    }

private:
    struct Piece
    {
        quint64 firstBlock = 0;
        bool last = false;
        bool working = false;
        bool done = false;
        QByteArray cipher;
        QByteArray plain;
        QString error;
    };

    // Under the lock.
    void recycle(std::unique_ptr<Piece> piece)
    {
        piece->cipher.resize(0);
        piece->plain.resize(0);
        piece->error.clear();
        piece->working = piece->done = piece->last = false;
        m_spare.push_back(std::move(piece));
    }

    void queueFilled()
    {
        std::lock_guard lock(m_mutex);
        m_filling->firstBlock = quint64(m_nextBlock);
        m_filling->last = m_consumed >= m_plan.cipherLength;
        m_nextBlock += m_filling->cipher.size() / kChunkSealedSize;
        m_pieces.push_back(std::move(m_filling));
        m_changed.notify_all();
    }

    // A decrypting thread: takes the oldest piece nobody works on, until the stream ends.
    void decryptPieces()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            Piece *piece = nullptr;
            m_changed.wait(lock, [&] {
                if (m_cancelled || m_ended)
                    return true;
                for (const auto &queued : m_pieces)
                    if (!queued->working) {
                        piece = queued.get();
                        return true;
                    }
                return false;
            });
            if (!piece)
                return;
            piece->working = true;
            lock.unlock();
            // A piece is whole blocks, opened from its own block number; only the last one may
            // end in a short block (and the V2 footer when it reaches the object's end).
            try {
                ContentDecryptor decryptor
                    = ContentDecryptor::forRange(m_isV2, m_contentKey, m_nonce, piece->firstBlock);
                decryptor.push(piece->cipher, piece->plain);
                decryptor.finish(piece->plain, piece->last && m_plan.reachesObjectEnd);
            } catch (const CryptoError &error) {
                piece->error = error.message();
            }
            lock.lock();
            piece->done = true;
            m_changed.notify_all();
        }
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    HttpResponse m_head;
    bool m_hasHead = false;
    bool m_started = false;
    bool m_fetchEnded = false;
    QString m_fetchError;
    bool m_cancelled = false;
    bool m_ended = false; // failed: no more plaintext comes
    std::deque<std::unique_ptr<Piece>> m_pieces; // in stream order
    std::deque<std::unique_ptr<Piece>> m_spare;
    std::vector<std::thread> m_decryptThreads;

    // Set by start(), read-only after.
    bool m_isV2 = false;
    QByteArray m_contentKey;
    QByteArray m_nonce;
    ProxyAnswerPlan m_plan;

    // The fetching thread's own (m_consumed read under the lock once the fetch has ended).
    bool m_bodyFlows = false;
    std::unique_ptr<Piece> m_filling;
    qint64 m_discarded = 0;
    qint64 m_consumed = 0;
    qint64 m_nextBlock = 0;

    // The answering thread's (under the lock).
    std::unique_ptr<Piece> m_taken;
    qint64 m_skip = 0;
    qint64 m_emitted = 0;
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
        m_stream->stop();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::shared_ptr<PlainStream> m_stream;
    CancelToken m_cancel;
    std::thread m_thread;
};

// The plaintext of the wanted range, exactly contentLength bytes.
class PlainBody
{
public:
    PlainBody(std::unique_ptr<UpstreamFetch> fetch, bool isV2, const QByteArray &contentKey,
        const QByteArray &nonce, const ProxyAnswerPlan &plan)
        : m_fetch(std::move(fetch))
    {
        m_fetch->stream().start(isV2, contentKey, nonce, plan);
    }

    // The next plaintext (empty at the end); false when the stream failed or ended short.
    bool next(QByteArrayView &out)
    {
        QString error;
        if (!m_fetch->stream().take(out, error)) {
            proxyLog().warning(QStringLiteral("Streaming proxy stream broke off: ") + redactSecrets(error));
            m_fetch->stop();
            return false;
        }
        return true;
    }
    void stop() { m_fetch->stop(); }

private:
    std::unique_ptr<UpstreamFetch> m_fetch;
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

    auto body = std::make_shared<PlainBody>(std::move(fetch), isV2, contentKey, nonce, answer);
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
