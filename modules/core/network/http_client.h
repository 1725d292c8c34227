#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <QFuture>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

namespace halvane {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// Shared between a request and whoever may cancel it; cancelling aborts the transfer promptly.
class CancelToken
{
public:
    CancelToken()
        : m_flag(std::make_shared<std::atomic_bool>(false))
    { }
    void cancel() const { m_flag->store(true); }
    bool isCancelled() const { return m_flag->load(); }

private:
    std::shared_ptr<std::atomic_bool> m_flag;
};

struct HttpRequest
{
    QByteArray method = "GET";
    // Fully encoded URL; sent as given (dot segments kept), because signatures cover the exact path.
    QByteArray url;
    HttpHeaders headers;
    // A small body in memory, or a streamed one: bodySource fills up to `max` bytes and returns the
    // count, 0 at the end, or -1 to fail the request. bodySize is the length when known (else -1).
    QByteArray body;
    std::function<qint64(char *data, qint64 max)> bodySource;
    qint64 bodySize = -1;
    // Whole-request limit; zero means none.
    std::chrono::milliseconds timeout { 0 };
    std::chrono::milliseconds connectTimeout { std::chrono::seconds(20) };
    // A body that moves slower than this many bytes per second for lowSpeedTime ends with a time-out,
    // even without a whole-request limit.
    long lowSpeedBytesPerSecond = 1;
    std::chrono::seconds lowSpeedTime { 60 };
    bool followRedirects = false;
    // Sends no user-agent header of our own when false (the caller may set one in headers).
    bool addUserAgent = true;
    // Bytes handed to the body sink at a time at most; 0 for libcurl's default. Large downloads
    // ask for more, so fewer, larger writes reach the disk.
    long receiveBufferSize = 0;
};

struct HttpResponse
{
    int status = 0;
    HttpHeaders headers; // as received, in order
    QByteArray body; // empty when the body went to a sink

    // The first header of that name, compared without case; empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

class HttpError : public std::runtime_error
{
public:
    enum class Kind { Network, Timeout, Tls, Cancelled, Aborted };
    HttpError(Kind kind, const QString &message);
    Kind kind() const { return m_kind; }
    QString message() const { return QString::fromStdString(what()); }

private:
    Kind m_kind;
};

struct HttpCallbacks
{
    // Receives the response body as it arrives instead of buffering it; return false to abort
    // (the request then fails with HttpError::Kind::Aborted). Called only for the final response.
    std::function<bool(const char *data, qsizetype size)> bodySink;
    // Called with the status and headers before the first body byte reaches the sink.
    std::function<void(const HttpResponse &head)> onHead;
    // Bytes sent and received so far, with totals when known (else 0).
    std::function<void(qint64 sent, qint64 sendTotal, qint64 received, qint64 receiveTotal)> onProgress;
    CancelToken cancel;
};

// The one HTTP client of the system, over libcurl. One instance keeps one connection pool and
// must be used from one thread at a time; make one per worker. send() blocks, so never call it on
// the UI thread: sendAsync() runs it on the thread pool.
class HttpClient
{
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    // Transport failures throw HttpError; any HTTP status is a response.
    HttpResponse send(const HttpRequest &request, const HttpCallbacks &callbacks = {});

    // Runs one request on its own client in the thread pool.
    static QFuture<HttpResponse> sendAsync(HttpRequest request, HttpCallbacks callbacks = {});

    // The user agent added to requests that do not carry one (see clientIdentityString).
    static void setDefaultUserAgent(const QByteArray &userAgent);
    static QByteArray defaultUserAgent();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace halvane
