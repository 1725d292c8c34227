/*
 * Decides whether this process is the first one for its user and passes command-line arguments
 * from later starts to the first. start tries forward against the socket path and only listens
 * there itself when nobody takes the arguments. On the listening side acceptConnection checks the
 * peer and readFrom collects bytes until decodeArguments sees a whole message, answers with one
 * byte and emits argumentsReceived. Both sides share the wire form and the peer check, so a change
 * to either affects sender and receiver alike.
 */
#include "core/desktop/single_instance.h"

#include "core/logging/logger.h"
#include "core/util/private_folder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>
#include <QtEndian>

#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvane {

namespace {

const QByteArray kMagic = QByteArrayLiteral("HLV1");
// The one-byte reply to a complete message; forward counts the arguments as taken only when it
// reads exactly this.
constexpr char kAccepted = '\x01';
// A local peer is trusted no further than needed: bounded sizes, and a stalled one is dropped.
constexpr quint32 kMaxArguments = 64;
constexpr quint32 kMaxArgumentBytes = 16 * 1024;
// Caps the whole message, so 64 arguments of 16 KiB each, 1 MiB together, would be refused even
// though each limit above is met.
constexpr int kMaxMessageBytes = 128 * 1024;
constexpr int kConnectionTimeoutMs = 5000;

Logger &instanceLogger()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

void appendUint32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

bool isOwnPrivateFolder(const QString &folder)
{
    // lstat does not follow links, so a symbolic link fails the directory test even if its target
    // would pass. The mask rejects any group or other permission: 0700 gives 0 and passes, 0750
    // leaves 050 and fails.
    struct stat info {};
    return !folder.isEmpty() && ::lstat(QFile::encodeName(folder).constData(), &info) == 0
        && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// The user id of the process at the other end of a connected local socket; none when unknown.
std::optional<uid_t> peerUser(qintptr descriptor)
{
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return std::nullopt;
    return credentials.uid;
}

bool peerIsThisUser(const QLocalSocket &socket)
{
    // An unknown peer gives an empty optional, which never equals a user id, so it counts as a
    // stranger.
    return peerUser(socket.socketDescriptor()) == ::geteuid();
}

} // namespace

SingleInstance::SingleInstance(QString serverPath, QObject *parent)
    : QObject(parent)
    , m_serverPath(std::move(serverPath))
{ }

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultServerPath()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!isOwnPrivateFolder(folder)) {
        // Never a predictable name in the shared temporary folder: a private folder of ours there.
        folder = QDir::tempPath() + QStringLiteral("/halvane-%1").arg(::geteuid());
        try {
            ensurePrivateFolder(folder);
        } catch (const PrivateFolderError &error) {
            instanceLogger().warning(QStringLiteral("Single-instance folder failed: ") + error.message());
        }
    }
    const QByteArray user = QByteArray::number(::getuid()) + ':' + qgetenv("USER");
    // The first 16 hex digits, 64 bits of the hash, keep the name short, since the path of a Unix
    // socket has a small fixed limit.
    const QByteArray hash = QCryptographicHash::hash(user, QCryptographicHash::Sha256).toHex().left(16);
    return folder + QStringLiteral("/halvane-") + QString::fromLatin1(hash) + QStringLiteral(".sock");
}

QByteArray SingleInstance::encodeArguments(const QStringList &arguments)
{
    // An empty list still gives 8 bytes, the magic and a zero count; the single argument "a" gives
    // 4 + 4 + 4 + 1 = 13.
    QByteArray out = kMagic;
    appendUint32(out, quint32(arguments.size()));
    for (const QString &argument : arguments) {
        const QByteArray bytes = argument.toUtf8();
        appendUint32(out, quint32(bytes.size()));
        out += bytes;
    }
    return out;
}

// Works on everything received so far and starts from the beginning each time, so it can be called
// again as the data grows. The output list is written only on complete.
SingleInstance::DecodeStatus SingleInstance::decodeArguments(const QByteArray &data, QStringList &arguments)
{
    if (data.size() > kMaxMessageBytes)
        return DecodeStatus::malformed;
    // Compares only as many bytes as have arrived: "HL" is still incomplete, while "HX" is
    // malformed at once. Empty data matches trivially and is incomplete.
    const qsizetype magicSize = std::min(data.size(), kMagic.size());
    if (data.left(magicSize) != kMagic.left(magicSize))
        return DecodeStatus::malformed;
    if (data.size() < kMagic.size() + 4)
        return DecodeStatus::incomplete;
    qsizetype at = kMagic.size();
    const quint32 count = qFromBigEndian<quint32>(data.constData() + at);
    at += 4;
    if (count > kMaxArguments)
        return DecodeStatus::malformed;
    QStringList out;
    for (quint32 i = 0; i < count; ++i) {
        if (data.size() < at + 4)
            return DecodeStatus::incomplete;
        const quint32 length = qFromBigEndian<quint32>(data.constData() + at);
        at += 4;
        // The length is checked before it is added to the position, so a huge value from the peer
        // ends here instead of making the reader wait for bytes.
        if (length > kMaxArgumentBytes)
            return DecodeStatus::malformed;
        if (data.size() < at + qsizetype(length))
            return DecodeStatus::incomplete;
        out << QString::fromUtf8(data.constData() + at, length);
        at += length;
    }
    // One connection carries one message; bytes after the last argument make it malformed.
    if (at != data.size())
        return DecodeStatus::malformed;
    arguments = out;
    return DecodeStatus::complete;
}

SingleInstance::Role SingleInstance::start(const QStringList &arguments, int timeoutMs)
{
    // Two starts at the same moment must not both become the first one.
    QLockFile lock(m_serverPath + QStringLiteral(".lock"));
    if (!lock.tryLock(timeoutMs))
        instanceLogger().warning(QStringLiteral("Could not take the instance lock; going on without it"));

    // The lock object lives until start returns, so it covers both the attempt to forward and the
    // listening below. A second start waiting for it then finds a listening socket.
    switch (forward(arguments, timeoutMs)) {
    case Forward::taken:
        return Role::forwarded;
    case Forward::foreignListener:
        // Someone else listens where our instance should: neither hand it anything nor take it over.
        instanceLogger().warning(QStringLiteral("The single-instance socket belongs to another user"));
        return Role::standalone;
    case Forward::nobody:
        break;
    }

    // Nobody answered: what is left at the path is a dead instance's socket.
    QLocalServer::removeServer(m_serverPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    if (!m_server->listen(m_serverPath)) {
        instanceLogger().warning(QStringLiteral("Single-instance socket failed: ") + m_server->errorString());
        delete m_server;
        m_server = nullptr;
        return Role::standalone;
    }
    return Role::primary;
}

SingleInstance::Forward SingleInstance::forward(const QStringList &arguments, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_serverPath);
    if (!socket.waitForConnected(timeoutMs))
        return Forward::nobody;
    // Arguments may carry a sign-in link: they go to our own user's instance only.
    if (!peerIsThisUser(socket))
        return Forward::foreignListener;
    socket.write(encodeArguments(arguments));
    if (!socket.waitForBytesWritten(timeoutMs))
        return Forward::nobody;
    // Waits for the reply byte, since written bytes alone do not show that the other side decoded
    // them.
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(timeoutMs))
            return Forward::nobody;
    }
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == kAccepted ? Forward::taken : Forward::nobody;
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (!peerIsThisUser(*socket)) {
            instanceLogger().warning(QStringLiteral("Refused a connection from another user"));
            // The connection is dropped before anything is read from it. The disconnected handler
            // is not attached yet, so the socket is scheduled for deletion by hand.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // The socket is the timer's context object, so the timer does nothing once the socket has
        // been deleted.
        QTimer::singleShot(kConnectionTimeoutMs, socket, [socket] { socket->abort(); });
        // Bytes may have arrived before readyRead was connected and would raise no further signal;
        // with nothing there yet this call just finds an incomplete message.
        readFrom(socket);
    }
}

void SingleInstance::readFrom(QLocalSocket *socket)
{
    // The partial message is kept as a property of the socket, so each connection has its own
    // buffer and it goes away with the socket.
    QByteArray buffer = socket->property("halvaneBuffer").toByteArray() + socket->readAll();
    QStringList arguments;
    switch (decodeArguments(buffer, arguments)) {
    case DecodeStatus::incomplete:
        socket->setProperty("halvaneBuffer", buffer);
        return;
    case DecodeStatus::malformed:
        instanceLogger().warning(QStringLiteral("Dropped a malformed message from another start"));
        socket->abort();
        return;
    case DecodeStatus::complete:
        socket->setProperty("halvaneBuffer", QByteArray());
        socket->write(&kAccepted, 1);
        // The reply is pushed out before the signal is emitted, so the waiting start is not held
        // up by whatever the connected slots do.
        socket->flush();
        socket->disconnectFromServer();
        Q_EMIT argumentsReceived(arguments);
        return;
    }
}

} // namespace halvane
