/*
 * An HTTP/1.1 proxy on loopback that forwards requests to a peer's port, records them, and fails
 * or cuts them by rules a test has queued. One thread accepts, and each client connection gets a
 * thread in serve(), which handles its requests in turn over at most one upstream connection. The
 * test thread and these threads share the rules, the records and the connection list under
 * m_mutex. Shutdown stops the accepting thread first, then wakes the serving threads through their
 * sockets and joins them.
 */
#include "support/fault_proxy.h"

#include "support/peer_error.h"
#include "support/s3_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace halvane::test {

namespace {

// Checked only before another read, so a buffer can pass this limit by up to one chunk.
constexpr qsizetype maxHeadSize = 64 * 1024;

// send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer into an
// error return; otherwise SIGPIPE would end the whole test process. After false, part of the data
// may already be out, so the socket cannot carry another message.
bool sendAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

bool sendAll(int fd, const QByteArray &bytes)
{
    return sendAll(fd, bytes.constData(), bytes.size());
}

// Reads from one socket through a buffer, so that bytes past a message stay for the next.
struct Stream
{
    int fd = -1;
    QByteArray buffer;

    // Blocks for one successful recv() and appends what it brought. An orderly close and an error
    // both give false.
    bool fill()
    {
        char chunk[64 * 1024];
        for (;;) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            buffer.append(chunk, n);
            return true;
        }
    }

    // Through the blank line that ends a message head.
    bool readHead(QByteArray &head)
    {
        for (;;) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end >= 0) {
                // The head keeps its blank line, so it can be forwarded byte for byte; parseHead()
                // takes those four bytes off again.
                head = buffer.left(end + 4);
                buffer.remove(0, end + 4);
                return true;
            }
            if (buffer.size() > maxHeadSize || !fill())
                return false;
        }
    }

    // The line keeps its "\r\n", so it can be relayed unchanged and its size is its size on the
    // wire.
    bool readLine(QByteArray &line)
    {
        for (;;) {
            const qsizetype end = buffer.indexOf("\r\n");
            if (end >= 0) {
                line = buffer.left(end + 2);
                buffer.remove(0, end + 2);
                return true;
            }
            if (buffer.size() > maxHeadSize || !fill())
                return false;
        }
    }
};

using Headers = QList<QPair<QByteArray, QByteArray>>;

struct Head
{
    QList<QByteArray> startLine; // the three parts of the first line
    Headers headers;

    // The first header of that name wins, and a missing header looks the same as one with an empty
    // value.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return {};
    }
    // Looks through a comma-separated list without regard to case: "Connection: keep-alive, Close"
    // has the token "close".
    bool hasToken(const QByteArray &name, const QByteArray &token) const
    {
        for (const QByteArray &part : header(name).split(','))
            if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
};

// Takes a request or a response head and expects it to end in the blank line, as readHead()
// delivers it. On success startLine has exactly three parts, so callers may index it; on failure
// head can be partly filled.
bool parseHead(const QByteArray &raw, Head &head)
{
    // Splitting at "\n" leaves a "\r" on the lines, which the trimming below removes.
    const QList<QByteArray> lines = raw.left(raw.size() - 4).split('\n');
    const QByteArray first = lines.value(0).trimmed();
    const qsizetype a = first.indexOf(' ');
    const qsizetype b = a < 0 ? -1 : first.indexOf(' ', a + 1);
    if (a <= 0)
        return false;
    // "HTTP/1.1 404 Not Found" gives "HTTP/1.1", "404" and "Not Found"; "HTTP/1.1 200" gives an
    // empty third part.
    head.startLine = { first.left(a), b < 0 ? first.mid(a + 1) : first.mid(a + 1, b - a - 1),
        b < 0 ? QByteArray() : first.mid(b + 1) };
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return false;
        head.headers.append({ line.left(colon).trimmed(), line.mid(colon + 1).trimmed() });
    }
    return true;
}

// How the end of a body is found. UntilClose arises only for responses: a client that closed its
// side to end a request could not be told apart from one that left.
enum class BodyKind { None, Length, Chunked, UntilClose };

struct Body
{
    BodyKind kind = BodyKind::None;
    qint64 length = 0;
};

// A request with neither header has no body, unlike a response, which then runs until the
// connection closes. False means a Content-Length that is not a non-negative number.
bool requestBody(const Head &head, Body &body)
{
    // HTTP lets chunked framing override a Content-Length, so it is tested first.
    if (head.hasToken("Transfer-Encoding", "chunked")) {
        body.kind = BodyKind::Chunked;
        return true;
    }
    const QByteArray length = head.header("Content-Length");
    if (length.isEmpty())
        return true;
    bool ok = false;
    body.length = length.toLongLong(&ok);
    body.kind = BodyKind::Length;
    return ok && body.length >= 0;
}

// Needs the request's method, because the answer to HEAD may carry the Content-Length of a body
// that is not sent; waiting for those bytes would hang the connection.
Body responseBody(const QByteArray &method, int status, const Head &head)
{
    Body body;
    if (method == "HEAD" || status / 100 == 1 || status == 204 || status == 304)
        return body;
    if (head.hasToken("Transfer-Encoding", "chunked")) {
        body.kind = BodyKind::Chunked;
        return body;
    }
    const QByteArray length = head.header("Content-Length");
    if (!length.isEmpty()) {
        body.kind = BodyKind::Length;
        body.length = length.toLongLong();
        return body;
    }
    body.kind = BodyKind::UntilClose;
    return body;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "Injected";
    }
}

// S3 clients read the Code element to sort errors; InternalError and SlowDown are the codes S3
// itself uses with 500 and 503.
QByteArray errorDocument(int status)
{
    const QByteArray code = status == 500 ? "InternalError"
        : status == 503                   ? "SlowDown"
        : status == 502                   ? "BadGateway"
                                          : "InjectedFault";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>" + code
        + "</Code><Message>Fault injected by the test proxy</Message></Error>";
}

QByteArray answer(int status, const QByteArray &method, const QByteArray &body, bool close)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    out += "Content-Type: application/xml\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (close)
        out += "Connection: close\r\n";
    out += "\r\n";
    // A HEAD answer still states the body's length but must not contain it, or the client would
    // read those bytes as the start of the next answer.
    if (method != "HEAD")
        out += body;
    return out;
}

// The caller owns the returned socket; -1 stands for any failure.
int connectLoopback(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    // Without this, Nagle's algorithm could hold back small pieces, which a relay sends often.
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

} // namespace

// One queued fault. Fail uses status and body, CutRequests uses passing and at, CutBytes uses
// budget and direction. A rule whose remaining is 0 stays in the list but is skipped. The counters
// change under m_mutex, and ownership is shared because a connection may still hold a byte rule
// after the list was cleared.
struct FaultProxy::Rule
{
    enum class Kind { Fail, CutRequests, CutBytes };
    Kind kind = Kind::Fail;
    Matcher matcher;
    int remaining = 1;
    // Matching requests still to be let by before the cut.
    int passing = 0;
    CutPoint at = CutPoint::BeforeUpstream;
    int status = 500;
    QByteArray body;
    // Body bytes still allowed through, counted over all connections that use the rule.
    qint64 budget = 0;
    Direction direction = Direction::Upload;
};

// The descriptors are kept here so that the destructor can reach them under m_mutex; -1 means not
// open. The accepting thread owns the object's place in the list, the serving thread closes the
// sockets.
struct FaultProxy::Connection
{
    int client = -1;
    int upstream = -1;
    int number = 0;
    std::thread thread;
    std::atomic<bool> done { false };
};

// Target "/b/k?partNumber=2" has the path "/b/k" and the query "partNumber=2".
QByteArray FaultProxy::Request::path() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

QByteArray FaultProxy::Request::query() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? QByteArray() : target.mid(q + 1);
}

QByteArray FaultProxy::Request::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

FaultProxy::Matcher FaultProxy::any()
{
    return [](const Request &) { return true; };
}

// An empty argument matches everything. The prefix is compared with the path alone, while contains
// is sought in the whole target, so it can name a query parameter. The target is compared as sent,
// without percent-decoding.
FaultProxy::Matcher FaultProxy::match(
    const QByteArray &method, const QByteArray &pathPrefix, const QByteArray &contains)
{
    return [=](const Request &r) {
        return (method.isEmpty() || r.method == method) && r.path().startsWith(pathPrefix)
            && r.target.contains(contains);
    };
}

FaultProxy::FaultProxy(quint16 upstreamPort)
    : m_upstreamPort(upstreamPort)
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    // Port 0 lets the kernel pick a free port, which getsockname() then reports.
    addr.sin_port = 0;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (m_listenFd < 0 || ::bind(m_listenFd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
        || ::listen(m_listenFd, 128) != 0
        || ::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&addr), &len) != 0
        || ::pipe2(m_wakePipe, O_CLOEXEC) != 0) {
        // The chain of calls stops at the first failure, so errno belongs to that call; it is read
        // before close() can change it.
        const QString error = QString::fromLocal8Bit(strerror(errno));
        if (m_listenFd >= 0)
            ::close(m_listenFd);
        throw PeerError(QStringLiteral("fault proxy cannot listen: ") + error);
    }
    m_port = ntohs(addr.sin_port);
    m_access.endpoint = url();
    // Started last, because the loop uses the listening socket and the wake pipe at once.
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

FaultProxy::FaultProxy(const S3Peer &peer)
    : FaultProxy(peer.port())
{
    // The accepting thread is already running here, but neither it nor the serving threads touch
    // m_access.
    m_access = peer.access().withEndpoint(url());
}

FaultProxy::~FaultProxy()
{
    // Set before the wake-up and before the sockets are shut down, so that a thread woken by
    // either finds it true.
    m_stopping = true;
    const char wake = 1;
    [[maybe_unused]] const auto written = ::write(m_wakePipe[1], &wake, 1);
    // Joined before the list is walked, so no connection can be added behind the walk.
    m_acceptThread.join();
    {
        std::lock_guard lock(m_mutex);
        for (const auto &c : m_connections) {
            // shutdown() wakes a thread blocked in poll(), recv() or send() but leaves the
            // descriptor open; closing it stays with serve().
            if (c->client >= 0)
                ::shutdown(c->client, SHUT_RDWR);
            if (c->upstream >= 0)
                ::shutdown(c->upstream, SHUT_RDWR);
        }
    }
    // Joined without the lock, because serve() needs it for its last steps and would otherwise
    // never finish.
    for (const auto &c : m_connections)
        c->thread.join();
    ::close(m_listenFd);
    ::close(m_wakePipe[0]);
    ::close(m_wakePipe[1]);
}

QString FaultProxy::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

S3Access FaultProxy::access() const
{
    return m_access;
}

// Rules are tried in the order queued. failNext(m, 2, 503) answers the first two matching requests
// with 503 and lets the third through.
void FaultProxy::failNext(const Matcher &matcher, int times, int status, const QByteArray &body)
{
    auto rule = std::make_shared<Rule>();
    rule->kind = Rule::Kind::Fail;
    rule->matcher = matcher;
    rule->remaining = times;
    rule->status = status;
    rule->body = body.isEmpty() ? errorDocument(status) : body;
    std::lock_guard lock(m_mutex);
    m_rules.push_back(rule);
}

// With passing 2, the first two matching requests go through, the third is cut, and the rule is
// then used up.
void FaultProxy::cutAfterRequests(const Matcher &matcher, int passing, CutPoint at)
{
    auto rule = std::make_shared<Rule>();
    rule->kind = Rule::Kind::CutRequests;
    rule->matcher = matcher;
    rule->passing = passing;
    rule->at = at;
    std::lock_guard lock(m_mutex);
    m_rules.push_back(rule);
}

// Only body bytes count, chunk framing included, not the heads. A budget of 100 lets a 100-byte
// body through whole; the cut comes when a further byte is due.
void FaultProxy::cutAfterBytes(qint64 bytes, Direction direction, const Matcher &matcher)
{
    auto rule = std::make_shared<Rule>();
    rule->kind = Rule::Kind::CutBytes;
    rule->matcher = matcher;
    rule->budget = bytes;
    rule->direction = direction;
    std::lock_guard lock(m_mutex);
    m_rules.push_back(rule);
}

void FaultProxy::clearFaults()
{
    std::lock_guard lock(m_mutex);
    for (const auto &rule : m_rules)
        rule->remaining = 0; // connections may still hold a byte rule
    m_rules.clear();
}

// Counts rules, not faults: one failNext() for three requests counts as 1 until the third has
// matched.
int FaultProxy::pendingFaults() const
{
    std::lock_guard lock(m_mutex);
    int pending = 0;
    for (const auto &rule : m_rules)
        pending += rule->remaining > 0 ? 1 : 0;
    return pending;
}

// Returns copies made under the lock, since serving threads may still change a record's outcome
// and status.
QList<FaultProxy::Request> FaultProxy::requests() const
{
    std::lock_guard lock(m_mutex);
    QList<Request> copy;
    for (const auto &r : m_requests)
        copy.append(*r);
    return copy;
}

int FaultProxy::count(const Matcher &matcher) const
{
    int n = 0;
    // Works on the copies, so the matcher runs without the lock here, unlike in serve().
    for (const Request &r : requests())
        n += matcher(r) ? 1 : 0;
    return n;
}

int FaultProxy::count(
    const QByteArray &method, const QByteArray &pathPrefix, const QByteArray &contains) const
{
    return count(match(method, pathPrefix, contains));
}

int FaultProxy::count(Outcome outcome) const
{
    return count([outcome](const Request &r) { return r.outcome == outcome; });
}

// A connection still at work keeps its record alive and goes on updating it, but requests() no
// longer shows it.
void FaultProxy::clearRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

// Counts connections accepted since the start, closed ones included.
int FaultProxy::connectionCount() const
{
    std::lock_guard lock(m_mutex);
    return m_connectionCount;
}

// Runs when a new connection is accepted, so finished threads are kept until then or until the
// destructor. They are moved out under the lock and joined after it, so the others do not wait.
void FaultProxy::reapFinished()
{
    std::vector<std::unique_ptr<Connection>> finished;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            if ((*it)->done) {
                finished.push_back(std::move(*it));
                it = m_connections.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto &c : finished)
        c->thread.join();
}

void FaultProxy::acceptLoop()
{
    while (!m_stopping) {
        // poll() has no timeout, so the pipe is what gets the loop out when the proxy is destroyed
        // while nobody connects.
        pollfd fds[2] = { { m_listenFd, POLLIN, 0 }, { m_wakePipe[0], POLLIN, 0 } };
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (m_stopping || fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        reapFinished();
        auto connection = std::make_unique<Connection>();
        Connection *c = connection.get();
        c->client = fd;
        std::lock_guard lock(m_mutex);
        // Set before the thread starts, because serve() reads the number without the lock. The raw
        // pointer stays valid when the vector grows, as only the unique_ptr moves.
        c->number = ++m_connectionCount;
        m_connections.push_back(std::move(connection));
        c->thread = std::thread([this, c] { serve(c); });
    }
}

// Each round of the main loop handles one request: read the head, record it, choose the rules,
// forward head and body, relay the answer. A break leaves the loop and closes both sockets, which
// is also how a cut reaches the client and the peer; a continue keeps them for the next request.
// If the connection ends before an update() call, the record keeps its initial outcome.
void FaultProxy::serve(Connection *connection)
{
    Stream client { connection->client, {} };
    Stream upstream;

    // Cut means the byte budget ran out. SourceClosed also covers a chunk size that cannot be
    // read, and SinkFailed means the receiver took no more.
    enum class Relay { Done, Cut, SourceClosed, SinkFailed };

    // Counts the body bytes against a byte rule and cuts when its budget runs out.
    const auto pass = [this](const std::shared_ptr<Rule> &rule, qint64 wanted) -> qint64 {
        if (!rule)
            return wanted;
        std::lock_guard lock(m_mutex);
        // A rule already used up or cleared limits nothing, so another connection holding the same
        // rule goes on uncut.
        if (rule->remaining <= 0)
            return wanted;
        // With a budget of 100 and two pieces of 64 bytes, the first passes whole and leaves 36;
        // the second is allowed 36, which ends the rule.
        const qint64 allowed = std::min(wanted, rule->budget);
        rule->budget -= allowed;
        if (allowed < wanted)
            rule->remaining = 0;
        return allowed;
    };

    // Passes `length` bytes on to `to`, or drops them when `to` is -1.
    const auto relayExact = [&](Stream &from, int to, qint64 length, const std::shared_ptr<Rule> &rule) {
        while (length > 0) {
            // Bytes that arrived together with the head are already in the buffer and must go out
            // before more are read.
            if (from.buffer.isEmpty() && !from.fill())
                return Relay::SourceClosed;
            const qint64 piece = std::min<qint64>(length, from.buffer.size());
            const qint64 allowed = pass(rule, piece);
            // The allowed part is sent even when a cut follows, so the receiver gets the bytes up
            // to the budget.
            if (allowed > 0 && to >= 0 && !sendAll(to, from.buffer.constData(), allowed))
                return Relay::SinkFailed;
            from.buffer.remove(0, allowed);
            length -= allowed;
            if (allowed < piece)
                return Relay::Cut;
        }
        return Relay::Done;
    };

    const auto relayLine = [&](Stream &from, int to, QByteArray &line, const std::shared_ptr<Rule> &rule) {
        if (!from.readLine(line))
            return Relay::SourceClosed;
        // Put back so that relayExact() sends the line and charges it to the budget; the copy in
        // line stays for the caller to parse.
        from.buffer.prepend(line);
        return relayExact(from, to, line.size(), rule);
    };

    const auto relayBody = [&](Stream &from, int to, const Body &body, const std::shared_ptr<Rule> &rule) {
        switch (body.kind) {
        case BodyKind::None:
            return Relay::Done;
        case BodyKind::Length:
            return relayExact(from, to, body.length, rule);
        case BodyKind::UntilClose:
            for (;;) {
                // Here the source closing is the regular end of the body, not an error.
                if (from.buffer.isEmpty() && !from.fill())
                    return Relay::Done;
                const Relay r = relayExact(from, to, from.buffer.size(), rule);
                if (r != Relay::Done)
                    return r;
            }
        case BodyKind::Chunked:
            for (;;) {
                QByteArray line;
                Relay r = relayLine(from, to, line, rule);
                if (r != Relay::Done)
                    return r;
                bool ok = false;
                // The size is hexadecimal and may carry an extension after ";": "1a;x=1" gives 26.
                const qint64 size = line.trimmed().split(';').value(0).toLongLong(&ok, 16);
                if (!ok || size < 0)
                    return Relay::SourceClosed;
                if (size == 0) {
                    do { // trailers, then the blank line
                        r = relayLine(from, to, line, rule);
                        if (r != Relay::Done)
                            return r;
                    } while (line != "\r\n");
                    return Relay::Done;
                }
                // The two extra bytes are the "\r\n" after the chunk's data, so a chunk of 26
                // bytes relays 28.
                r = relayExact(from, to, size + 2, rule);
                if (r != Relay::Done)
                    return r;
            }
        }
        return Relay::Done;
    };

    // Reads a body the peer is not to see, so the connection can take the next request.
    const auto skipBody
        = [&](const Body &body) { return relayBody(client, -1, body, nullptr) == Relay::Done; };

    // Records are visible to the test thread through requests(), so they change only under the
    // lock.
    const auto update = [this](const std::shared_ptr<Request> &record, Outcome outcome, int status) {
        std::lock_guard lock(m_mutex);
        record->outcome = outcome;
        record->status = status;
    };

    for (;;) {
        // Bytes already buffered may hold the next request; polling then could wait forever for
        // data that has come.
        if (client.buffer.isEmpty()) {
            // Idle: a peer that closes its side of a kept-alive connection closes ours too.
            pollfd fds[2] = { { client.fd, POLLIN, 0 }, { upstream.fd, POLLIN, 0 } };
            if (::poll(fds, upstream.fd >= 0 ? 2 : 1, -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            // Any event on the idle upstream ends the connection, since no answer is due from it.
            if (upstream.fd >= 0 && fds[1].revents)
                break;
        }
        if (m_stopping)
            break;

        QByteArray rawHead;
        if (!client.readHead(rawHead))
            break;
        Head head;
        Body body;
        if (!parseHead(rawHead, head) || !requestBody(head, body)) {
            // No record exists yet, so a malformed request gets 400 without showing up in
            // requests().
            sendAll(client.fd, answer(400, "GET", {}, true));
            break;
        }

        auto record = std::make_shared<Request>();
        record->method = head.startLine[0];
        record->target = head.startLine[1];
        record->headers = head.headers;
        record->connection = connection->number;
        const bool expectContinue = head.hasToken("Expect", "100-continue");
        const bool clientCloses = head.hasToken("Connection", "close");

        std::shared_ptr<Rule> acting;
        std::shared_ptr<Rule> uploadBudget;
        std::shared_ptr<Rule> downloadBudget;
        {
            std::lock_guard lock(m_mutex);
            // Recorded before any rule acts, so failed and cut requests are counted too.
            m_requests.push_back(record);
            for (const auto &rule : m_rules) {
                // Matchers run with m_mutex held here, so they must not wait for another thread
                // that uses the proxy.
                if (rule->remaining <= 0 || !rule->matcher(*record))
                    continue;
                if (rule->kind == Rule::Kind::CutBytes) {
                    // Byte rules do not end the search; the first one for each direction is kept
                    // for the relaying below.
                    auto &slot = rule->direction == Direction::Upload ? uploadBudget : downloadBudget;
                    if (!slot)
                        slot = rule;
                    continue;
                }
                // A rule still counting down lets later rules act on the same request: with
                // passing 1 and a failNext() queued after it, the first request lowers the count
                // and is failed as well. A rule behind the acting one does not see the request.
                if (rule->kind == Rule::Kind::CutRequests && rule->passing > 0) {
                    --rule->passing;
                    continue;
                }
                acting = rule;
                if (rule->kind == Rule::Kind::Fail)
                    --rule->remaining;
                else
                    rule->remaining = 0;
                break;
            }
        }

        if (acting && acting->kind == Rule::Kind::Fail) {
            // With 100-continue the client waits for us: answer at once and close, as
            // a server refusing the body would.
            if (!expectContinue && !skipBody(body))
                break;
            // After 100-continue the body was not read and might still arrive, where it would be
            // taken for the next head, so the connection cannot be kept. Otherwise the body has
            // been drained and it can.
            const bool close = expectContinue || clientCloses;
            if (!sendAll(client.fd, answer(acting->status, record->method, acting->body, close)))
                break;
            update(record, Outcome::Answered, acting->status);
            if (close)
                break;
            continue;
        }
        // A Fail rule has been dealt with above, so the acting rule here is a request cut. The
        // client sees the connection close without an answer, and the peer never sees the request.
        if (acting && acting->at == CutPoint::BeforeUpstream) {
            update(record, Outcome::Cut, 0);
            break;
        }

        // Connected only when a request is really forwarded, and then kept for later requests of
        // the same client.
        if (upstream.fd < 0) {
            const int fd = connectLoopback(m_upstreamPort);
            if (fd < 0) {
                // The request body has not been read, so this answer closes the connection.
                sendAll(client.fd, answer(502, record->method, errorDocument(502), true));
                update(record, Outcome::Answered, 502);
                break;
            }
            std::lock_guard lock(m_mutex);
            // Published and checked against m_stopping under one lock. Either the destructor finds
            // this socket and shuts it down, or it has walked the list already and the flag is
            // seen here; otherwise its join could wait forever.
            upstream.fd = connection->upstream = fd;
            if (m_stopping)
                break;
        }

        // Forwarded unchanged, since a rewritten head could break a request signature that covers
        // its headers.
        if (!sendAll(upstream.fd, rawHead))
            break;

        // Reads the peer's answer head, passing interim 1xx answers on to the client.
        Head response;
        int status = 0;
        QByteArray rawResponse;
        const auto readResponse = [&](bool stopAtContinue) {
            for (;;) {
                // parseHead() appends headers, so without a fresh Head those of an interim answer
                // would mix with the final ones.
                response = Head();
                if (!upstream.readHead(rawResponse) || !parseHead(rawResponse, response))
                    return false;
                status = response.startLine[1].toInt();
                // 101 is final although it is a 1xx status: no further HTTP answer follows it.
                if (status / 100 != 1 || status == 101)
                    return true;
                // Returned unsent to the caller, which passes the 100 on itself.
                if (stopAtContinue && status == 100)
                    return true;
                if (!sendAll(client.fd, rawResponse))
                    return false;
            }
        };

        // True when the final answer came before the whole request body had been passed on.
        bool haveFinal = false;
        // The client holds its body back until it gets a 100, so the peer is asked first. If it
        // answers 403 instead, the body is not relayed and the 403 goes to the client.
        if (expectContinue && body.kind != BodyKind::None) {
            if (!readResponse(true))
                break;
            if (status != 100)
                haveFinal = true;
            else if (!sendAll(client.fd, rawResponse))
                break;
        }
        if (!haveFinal) {
            const Relay sent = relayBody(client, upstream.fd, body, uploadBudget);
            // Leaving here closes the upstream socket in mid-body, so the peer sees a truncated
            // upload.
            if (sent == Relay::Cut) {
                update(record, Outcome::Cut, 0);
                break;
            }
            if (sent == Relay::SourceClosed)
                break;
            // A peer that stops reading may still have answered; pass that on.
            if (!readResponse(false))
                break;
            // Part of the body is still unread on the client side, which rules out reuse at the
            // end of the loop.
            if (sent == Relay::SinkFailed)
                haveFinal = true;
        }
        if (acting) { // CutPoint::AfterUpstream: the peer has answered, the client gets nothing
            update(record, Outcome::Cut, 0);
            break;
        }

        if (!sendAll(client.fd, rawResponse))
            break;
        // Set before the body goes out; a cut within the body then changes the outcome but keeps
        // the status the client has already received.
        update(record, Outcome::Forwarded, status);
        const Relay received
            = relayBody(upstream, client.fd, responseBody(record->method, status, response), downloadBudget);
        if (received == Relay::Cut)
            update(record, Outcome::Cut, status);
        // HTTP/1.0 closes after an answer unless keep-alive was agreed, the reverse of HTTP/1.1.
        const bool http10
            = response.startLine[0] == "HTTP/1.0" && !response.hasToken("Connection", "keep-alive");
        // The next request is taken only if both messages were relayed whole and neither side
        // announced a close. A body that runs until close needs our close as its end mark, and
        // leftover request bytes would be read as the next head.
        if (received != Relay::Done || clientCloses || response.hasToken("Connection", "close") || http10
            || responseBody(record->method, status, response).kind == BodyKind::UntilClose
            || (haveFinal && body.kind != BodyKind::None))
            break;
    }

    // Closing and resetting happen under one lock, so the destructor cannot shut down a descriptor
    // number that has meanwhile been given to another socket.
    std::lock_guard lock(m_mutex);
    ::close(connection->client);
    connection->client = -1;
    if (connection->upstream >= 0)
        ::close(connection->upstream);
    connection->upstream = -1;
    // Set last, because reapFinished() may then join the thread and free the Connection. It looks
    // at the flag under the same lock, so it cannot act before this thread has let go of it.
    connection->done = true;
}

} // namespace halvane::test
