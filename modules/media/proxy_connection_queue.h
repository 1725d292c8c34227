#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace halvane {

// Limits of the streaming proxy's connections: any local program may connect, so idle or slow
// ones must not hold the server from our players.
struct ProxyConnectionLimits
{
    // A connection that has not sent its request's headers by then is closed.
    std::chrono::milliseconds headerTimeout { std::chrono::seconds(4) };
    // Connections still waiting for their headers; a new one beyond it closes the oldest of them
    // (a player sends its headers at once, an idle client never does).
    int maxPending = 16;
    // All connections; a new one beyond it is refused.
    int maxConnections = 64;
};

// The proxy server's task queue: every connection on a thread of its own (none waits behind an
// idle one), with the limits above. The server hands it each accepted connection as an opaque
// task; the queue finds that connection's socket (the one new connection to the listening port)
// so that it can close it early.
class ProxyConnectionQueue : public httplib::TaskQueue
{
public:
    ProxyConnectionQueue(int listeningPort, ProxyConnectionLimits limits);
    ~ProxyConnectionQueue() override;

    void enqueue(std::function<void()> fn) override;
    void shutdown() override;

    // Called once a request's headers arrived, with the peer port it came from.
    void headersReceived(int peerPort);

private:
    struct Connection
    {
        int fd = -1;
        int peerPort = -1;
        std::chrono::steady_clock::time_point acceptedAt;
        bool pending = true;
        bool closed = false;
        bool done = false;
        std::thread thread;
    };

    void watch();
    void closeEarly(Connection &connection);
    void reapFinished();

    const int m_port;
    const ProxyConnectionLimits m_limits;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::list<std::shared_ptr<Connection>> m_connections;
    bool m_stopping = false;
    std::thread m_watcher;
};

} // namespace halvane
