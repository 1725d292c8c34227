#pragma once

#include "support/s3_access.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace halvane::test {

class S3Peer;

// A loopback HTTP/1.1 proxy in front of a test peer that counts requests and injects
// faults: canned error answers, connections cut after some requests, connections cut
// after some body bytes. Requests are forwarded byte for byte (path, header order and
// Host included), so Signature V4 stays valid; point the client at url() with the
// peer's credentials (access()). Each client connection gets its own upstream
// connection, and either side closing closes both, as a direct connection would.
//
// Fault rules are looked at in the order they were set; the first that acts on a
// request decides. A rule is spent once it has acted as often as it was told.
class FaultProxy
{
public:
    enum class Outcome {
        Forwarded, // passed to the peer; its answer went back (unless bytes were cut)
        Answered, // answered by the proxy with an injected status
        Cut, // the connection was closed by a fault
    };
    enum class CutPoint {
        BeforeUpstream, // the peer never sees the request
        AfterUpstream, // the peer handles it, the client gets no answer
    };
    enum class Direction {
        Upload, // request bodies
        Download, // response bodies
    };

    struct Request
    {
        QByteArray method;
        QByteArray target; // as sent: path and query, still encoded
        QList<QPair<QByteArray, QByteArray>> headers;
        int connection = 0; // 1 for the first client connection, and so on
        Outcome outcome = Outcome::Forwarded;
        int status = 0; // of the answer that went back; 0 when none did

        QByteArray path() const;
        QByteArray query() const;
        QByteArray header(const QByteArray &name) const;
    };
    // Called on the proxy's threads with its lock held: it must not call the proxy.
    using Matcher = std::function<bool(const Request &)>;

    // Every request.
    static Matcher any();
    // Requests with this method (empty: any) whose path starts with pathPrefix and
    // whose target (path and query) contains `contains`, e.g. ("PUT", "/bkt/", "partNumber=").
    static Matcher match(
        const QByteArray &method, const QByteArray &pathPrefix = {}, const QByteArray &contains = {});

    // Forwards to 127.0.0.1:upstreamPort; listens on a free port of 127.0.0.1.
    explicit FaultProxy(quint16 upstreamPort);
    // In front of the peer; access() then gives its credentials with our endpoint.
    explicit FaultProxy(const S3Peer &peer);
    FaultProxy(const FaultProxy &) = delete;
    FaultProxy &operator=(const FaultProxy &) = delete;
    ~FaultProxy();

    quint16 port() const { return m_port; }
    QString url() const;
    S3Access access() const;

    // The next `times` matching requests are answered by the proxy with this status
    // and body (an S3 error document when empty) and never reach the peer.
    void failNext(const Matcher &matcher, int times, int status = 500, const QByteArray &body = {});
    // Lets `passing` matching requests through, then cuts the connection of the next
    // matching one at the given point.
    void cutAfterRequests(const Matcher &matcher, int passing, CutPoint at = CutPoint::BeforeUpstream);
    // Lets `bytes` body bytes of matching requests pass in that direction, counted from
    // now over all connections (chunked bodies with their framing), then cuts the
    // connection in the middle of the body.
    void cutAfterBytes(qint64 bytes, Direction direction = Direction::Upload, const Matcher &matcher = any());
    void clearFaults();
    // Rules not yet spent.
    int pendingFaults() const;

    // Requests seen since the start or the last clearRequests, in arrival order.
    QList<Request> requests() const;
    int count(const Matcher &matcher) const;
    int count(
        const QByteArray &method, const QByteArray &pathPrefix = {}, const QByteArray &contains = {}) const;
    int count(Outcome outcome) const;
    void clearRequests();
    // Client connections accepted so far.
    int connectionCount() const;

private:
    struct Rule;
    struct Connection;

    void acceptLoop();
    void serve(Connection *connection);
    void reapFinished();

    quint16 m_upstreamPort = 0;
    quint16 m_port = 0;
    S3Access m_access;
    int m_listenFd = -1;
    int m_wakePipe[2] = { -1, -1 };
    std::atomic<bool> m_stopping { false };
    std::thread m_acceptThread;

    mutable std::mutex m_mutex; // guards everything below
    std::vector<std::shared_ptr<Rule>> m_rules;
    std::vector<std::shared_ptr<Request>> m_requests;
    std::vector<std::unique_ptr<Connection>> m_connections;
    int m_connectionCount = 0;
};

} // namespace halvane::test
