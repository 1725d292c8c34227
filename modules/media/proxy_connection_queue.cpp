/*
 * Runs each accepted proxy connection on a thread of its own and limits how many are open or still
 * waiting to send headers. enqueue finds the new connection's socket through the process's
 * descriptor table, records it and starts its thread; headersReceived then takes it off the
 * pending ones. A watcher thread ends connections whose headers are overdue. One mutex guards the
 * connection list and its flags, and no connection thread runs its handler under it. Sockets are
 * only shut down here, never closed, and finished threads are joined at the next enqueue or at
 * shutdown.
 */
#include "media/proxy_connection_queue.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>

namespace halvane {

namespace {

int portOf(const sockaddr_storage &address)
{
    // Ports are stored in network byte order. Other families, such as Unix sockets, give -1, which
    // matches no listening port.
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(address).sin6_port);
    return -1;
}

// A connected socket of this process whose own end is the listening port: (fd, peer port).
template <typename Known> std::pair<int, int> findNewConnection(int port, const Known &isKnown)
{
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return { -1, -1 };
    std::pair<int, int> found { -1, -1 };
    while (dirent *entry = readdir(dir)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Skips "." and "..", which are not numbers, and the descriptor opened for this very scan.
        if (end == entry->d_name || *end != '\0' || fd == dirfd(dir))
            continue;
        struct stat info;
        if (fstat(int(fd), &info) != 0 || !S_ISSOCK(info.st_mode))
            continue;
        sockaddr_storage local {};
        sockaddr_storage peer {};
        socklen_t localSize = sizeof(local);
        socklen_t peerSize = sizeof(peer);
        if (getsockname(int(fd), reinterpret_cast<sockaddr *>(&local), &localSize) != 0
            || portOf(local) != port)
            continue;
        if (getpeername(int(fd), reinterpret_cast<sockaddr *>(&peer), &peerSize) != 0)
            continue; // the listening socket
        const int peerPort = portOf(peer);
        // Descriptor numbers are reused, so the number alone does not identify a connection: 12
        // with a different peer port is a new one.
        if (!isKnown(int(fd), peerPort)) {
            found = { int(fd), peerPort };
            break;
        }
    }
    closedir(dir);
    return found;
}

} // namespace

ProxyConnectionQueue::ProxyConnectionQueue(int listeningPort, ProxyConnectionLimits limits)
    : m_port(listeningPort)
    , m_limits(limits)
{
    // Started in the constructor body, when all members are initialised, since watch() uses them
    // at once.
    m_watcher = std::thread([this] { watch(); });
}

ProxyConnectionQueue::~ProxyConnectionQueue()
{
    shutdown();
}

// The caller must hold m_mutex. Shutting down both directions wakes a blocked read but keeps the
// descriptor number taken, so it cannot pass to another file while the server still uses it. The
// connection is marked closed in any case, so it is neither counted nor closed again.
void ProxyConnectionQueue::closeEarly(Connection &connection)
{
    // The server's own thread still owns the socket and closes it once its read ends. The number
    // is checked to still name this connection (the server may have closed it just now).
    if (!connection.closed && !connection.done && connection.fd >= 0) {
        sockaddr_storage local {};
        sockaddr_storage peer {};
        socklen_t localSize = sizeof(local);
        socklen_t peerSize = sizeof(peer);
        if (getsockname(connection.fd, reinterpret_cast<sockaddr *>(&local), &localSize) == 0
            && portOf(local) == m_port
            && getpeername(connection.fd, reinterpret_cast<sockaddr *>(&peer), &peerSize) == 0
            && portOf(peer) == connection.peerPort)
            ::shutdown(connection.fd, SHUT_RDWR);
    }
    connection.closed = true;
}

// The caller must hold m_mutex. Joining under it cannot deadlock: done is set under the same mutex
// as the thread's last work, so a thread seen as done no longer needs the lock.
void ProxyConnectionQueue::reapFinished()
{
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        if ((*it)->done) {
            if ((*it)->thread.joinable())
                (*it)->thread.join();
            it = m_connections.erase(it);
        } else {
            ++it;
        }
    }
}

void ProxyConnectionQueue::enqueue(std::function<void()> fn)
{
    auto connection = std::make_shared<Connection>();
    connection->acceptedAt = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(m_mutex);
        reapFinished();
        // Called on the accepting thread right after the accept: the one socket on our port not
        // known yet is this connection's.
        const auto [fd, peerPort] = findNewConnection(m_port, [this](int fd, int peerPort) {
            for (const auto &known : m_connections)
                if (!known->done && known->fd == fd && known->peerPort == peerPort)
                    return true;
            return false;
        });
        connection->fd = fd;
        connection->peerPort = peerPort;
        int open = 0;
        std::shared_ptr<Connection> oldestPending;
        int pending = 0;
        // Entries are appended as they arrive, so the first pending one is the oldest. The new
        // connection is not in these counts yet.
        for (const auto &known : m_connections) {
            if (known->closed || known->done)
                continue;
            ++open;
            if (known->pending) {
                ++pending;
                if (!oldestPending)
                    oldestPending = known;
            }
        }
        // With limits of 4 open and 2 pending, a fifth connection is itself shut down; a fourth
        // arriving while 2 are pending stays, and the oldest pending one goes. Even a refused
        // connection is recorded and gets its thread, because the server must run to close the
        // socket.
        if (m_stopping || open >= m_limits.maxConnections)
            closeEarly(*connection);
        else if (pending >= m_limits.maxPending && oldestPending)
            closeEarly(*oldestPending);
        m_connections.push_back(connection);
    }
    m_changed.notify_all();
    connection->thread = std::thread([this, connection, fn = std::move(fn)] {
        // Runs without the lock, as it may last as long as the connection.
        fn();
        std::lock_guard lock(m_mutex);
        connection->done = true;
        // The number may be reused from here on, so it is dropped together with setting done.
        connection->fd = -1;
    });
}

void ProxyConnectionQueue::headersReceived(int peerPort)
{
    std::lock_guard lock(m_mutex);
    // Finished connections are skipped because a later one may have the same peer port. Once
    // pending is cleared, neither the header timeout nor the pending limit ends the connection.
    for (const auto &connection : m_connections)
        if (!connection->done && connection->peerPort == peerPort)
            connection->pending = false;
}

void ProxyConnectionQueue::watch()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        const auto now = std::chrono::steady_clock::now();
        // Sleeps until the earliest deadline: with a 10 s timeout and a connection accepted 4 s
        // ago, it wakes in 6 s. With nothing pending it wakes after one full timeout.
        auto next = now + m_limits.headerTimeout;
        for (const auto &connection : m_connections) {
            if (connection->done || connection->closed || !connection->pending)
                continue;
            const auto deadline = connection->acceptedAt + m_limits.headerTimeout;
            if (deadline <= now)
                closeEarly(*connection);
            else
                next = std::min(next, deadline);
        }
        // Releases the mutex while waiting, so the other methods can run.
        m_changed.wait_until(lock, next);
    }
}

void ProxyConnectionQueue::shutdown()
{
    {
        std::lock_guard lock(m_mutex);
        // A repeated call, such as the destructor's after an explicit shutdown, returns here once
        // the watcher has been joined.
        if (m_stopping && !m_watcher.joinable())
            return;
        m_stopping = true;
        for (const auto &connection : m_connections)
            if (!connection->done)
                closeEarly(*connection);
    }
    m_changed.notify_all();
    // Joined without the mutex, which the watcher needs to see m_stopping and leave its loop.
    if (m_watcher.joinable())
        m_watcher.join();
    std::list<std::shared_ptr<Connection>> connections;
    {
        std::lock_guard lock(m_mutex);
        // The list is moved out so that the joins below run unlocked: each thread takes the mutex
        // to mark itself done, and holding it here would deadlock.
        connections.swap(m_connections);
    }
    for (const auto &connection : connections)
        if (connection->thread.joinable())
            connection->thread.join();
}

} // namespace halvane
