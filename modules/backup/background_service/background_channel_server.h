#pragma once

#include <QByteArray>
#include <QFuture>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

namespace halvane {

// The background channel on the desktop: a local socket, private to the user, that speaks one JSON
// object per line. A call is {"method": "...", "arguments": ..., "id": ...} ("arguments" and "id"
// optional); its answer is {"result": true|false}, with the call's "id" when it had one. Calls start
// as they arrive, so "systemStop" reaches a running backup at once; the answers of one connection
// leave in the order of its calls. A line that is not such a call is answered
// {"result": false, "error": "..."}; a line over 64 KiB ends the connection.
class BackgroundChannelServer : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<QFuture<bool>(const QString &method, const QJsonValue &arguments)>;

    static constexpr int kMaxLineBytes = 64 * 1024;

    explicit BackgroundChannelServer(Handler handler, QObject *parent = nullptr);
    ~BackgroundChannelServer() override;

    // "halvane-background.sock" in the user's private runtime folder.
    static QString defaultSocketPath();

    // Listens at the path; a socket file left by an instance that is gone is replaced. False when
    // another instance answers there or the socket cannot be made.
    bool listen(const QString &socketPath);
    QString socketPath() const;
    QString errorText() const { return m_error; }

    // The line the instance sends when it is ready: {"method": "initialized", "arguments": null}.
    static QByteArray initializedLine();
    // Sends that call to the host's socket without waiting for an answer; false when the host's
    // socket does not take it within the time-out.
    static bool sendInitialized(const QString &hostSocketPath, int timeoutMs = 3000);

private:
    struct Connection;

    void accept();
    void readFrom(Connection *connection);
    void startCall(Connection *connection, const QByteArray &line);
    void flush(Connection *connection);

    Handler m_handler;
    QLocalServer *m_server = nullptr;
    QString m_error;
};

} // namespace halvane
