/*
 * Carries channel calls over a local socket as JSON lines and writes the handler's answers back.
 * Bytes gather in a Connection, readFrom cuts them into lines, and startCall reserves a place in
 * the answer queue before it calls the handler. When a call's future settles, its line is filled
 * in and flush writes what is complete at the head of the queue. Calls can therefore overlap while
 * their answers keep the order of arrival. Announcing readiness to the host uses a separate,
 * short-lived client socket.
 */
#include "backup/background_service/background_channel_server.h"

#include "core/startup/startup_sequence.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>

#include <deque>
#include <memory>
#include <optional>

namespace halvane {

namespace {

// Compact JSON contains no raw line breaks, which keeps one answer on one line. A call with id 7
// that succeeds gives {"id":7,"result":true} and a newline.
QByteArray answerLine(bool result, const std::optional<QJsonValue> &id, const QString &error = {})
{
    QJsonObject answer { { QStringLiteral("result"), result } };
    if (id)
        answer.insert(QStringLiteral("id"), *id);
    if (!error.isEmpty())
        answer.insert(QStringLiteral("error"), error);
    return QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

// One client: its unread bytes and its answers in the order of its calls. A child of the socket,
// so that continuations of calls whose client left are dropped.
struct BackgroundChannelServer::Connection : public QObject
{
    explicit Connection(QLocalSocket *socket)
        : QObject(socket)
        , socket(socket)
    { }

    struct Answer
    {
        // Empty when the call had no id; an explicit null is kept and sent back.
        std::optional<QJsonValue> id;
        // Empty until the call has settled; flush stops at the first answer in that condition.
        std::optional<QByteArray> line;
    };

    QLocalSocket *socket;
    QByteArray buffer;
    std::deque<std::shared_ptr<Answer>> answers;
};

BackgroundChannelServer::BackgroundChannelServer(Handler handler, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler))
{ }

BackgroundChannelServer::~BackgroundChannelServer() = default;

QString BackgroundChannelServer::defaultSocketPath()
{
    // The fallback path depends on the organization and application names, so those must be set
    // before this is called.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(folder).filePath(QStringLiteral("halvane-background.sock"));
}

bool BackgroundChannelServer::listen(const QString &socketPath)
{
    {
        // The probe has to come before removeServer, which would otherwise delete the socket file
        // of an instance that is still listening. The inner scope closes the trial connection
        // before the new server is made.
        QLocalSocket probe;
        probe.connectToServer(socketPath);
        if (probe.waitForConnected(500)) {
            m_error = QStringLiteral("Another background service listens at ") + socketPath;
            return false;
        }
    }
    QDir().mkpath(QFileInfo(socketPath).absolutePath());
    // Nobody answers there: what is left is a socket of an instance that ended.
    QLocalServer::removeServer(socketPath);
    delete m_server;
    m_server = new QLocalServer(this);
    // The access option is applied when the socket is created, so it must be set before listen().
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath)) {
        m_error = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &BackgroundChannelServer::accept);
    return true;
}

QString BackgroundChannelServer::socketPath() const
{
    return m_server ? m_server->fullServerName() : QString();
}

void BackgroundChannelServer::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        auto *connection = new Connection(socket);
        connect(socket, &QLocalSocket::readyRead, connection, [this, connection] { readFrom(connection); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes may have arrived before readyRead was connected, so what is already there is read
        // once by hand.
        readFrom(connection);
    }
}

// One read can hold several calls or part of one. If the buffer is A, newline, B, newline, C, then
// A and B start now and C stays until its newline arrives.
void BackgroundChannelServer::readFrom(Connection *connection)
{
    connection->buffer += connection->socket->readAll();
    for (;;) {
        const qsizetype end = connection->buffer.indexOf('\n');
        if (end < 0)
            break;
        QByteArray line = connection->buffer.left(end);
        connection->buffer.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        // The limit excludes the line ending: 65536 bytes still pass, 65537 end the connection,
        // and the rest of the buffer is not processed.
        if (line.size() > kMaxLineBytes) {
            connection->socket->abort();
            return;
        }
        if (!line.trimmed().isEmpty())
            startCall(connection, line);
    }
    // The unfinished remainder is measured too, so a client that never sends a newline cannot make
    // the buffer grow without bound.
    if (connection->buffer.size() > kMaxLineBytes)
        connection->socket->abort();
}

void BackgroundChannelServer::startCall(Connection *connection, const QByteArray &line)
{
    // Queued before the handler runs, so the call keeps its place even when its future is ready at
    // once.
    auto answer = std::make_shared<Connection::Answer>();
    connection->answers.push_back(answer);

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    // Taken before the call is judged, so that an error answer can carry the id as well.
    if (document.isObject() && document.object().contains(QStringLiteral("id")))
        answer->id = document.object().value(QStringLiteral("id"));
    const QJsonValue method = document.object().value(QStringLiteral("method"));
    if (parseError.error != QJsonParseError::NoError || !document.isObject() || !method.isString()) {
        answer->line
            = answerLine(false, answer->id, QStringLiteral("Expected a JSON object with a text \"method\""));
        flush(connection);
        return;
    }

    QFuture<bool> result;
    try {
        result = m_handler(method.toString(), document.object().value(QStringLiteral("arguments")));
    } catch (...) {
        answer->line = answerLine(false, answer->id, currentExceptionText());
        flush(connection);
        return;
    }
    const auto settle = [this, connection, answer](bool value, const QString &error) {
        answer->line = answerLine(value, answer->id, error);
        flush(connection);
    };
    result.then(connection, [settle](bool value) { settle(value, {}); })
        .onFailed(connection, [settle] { settle(false, currentExceptionText()); })
        .onCanceled(connection, [settle] { settle(false, QStringLiteral("Cancelled")); });
}

// If a backup call is followed by systemStop, the second answer is ready first but waits behind
// the empty front entry; when the backup settles, both lines are written in one go.
void BackgroundChannelServer::flush(Connection *connection)
{
    while (!connection->answers.empty() && connection->answers.front()->line) {
        connection->socket->write(*connection->answers.front()->line);
        connection->answers.pop_front();
    }
}

QByteArray BackgroundChannelServer::initializedLine()
{
    const QJsonObject call { { QStringLiteral("method"), QStringLiteral("initialized") },
        { QStringLiteral("arguments"), QJsonValue::Null } };
    return QJsonDocument(call).toJson(QJsonDocument::Compact) + '\n';
}

// The time-out applies to connecting and to writing separately, so the default of 3000 ms can add
// up to about six seconds.
bool BackgroundChannelServer::sendInitialized(const QString &hostSocketPath, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(hostSocketPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(initializedLine());
    // waitForBytesWritten also gives false when nothing is left to write, so an empty buffer
    // counts as success.
    const bool written = socket.waitForBytesWritten(timeoutMs) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    return written;
}

} // namespace halvane
