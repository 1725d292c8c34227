#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QLocalServer;
class QLocalSocket;

namespace halvane {

// One running UI instance per user. The first start listens on a local socket in the user's
// private runtime folder; a later start hands its arguments (a "halvane:" link included) to it
// and ends.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Role {
        primary, // listening; forwarded arguments arrive through argumentsReceived
        forwarded, // the running instance took the arguments; this start should end
        standalone // the socket could not be set up; run without it
    };

    explicit SingleInstance(QString serverPath = defaultServerPath(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // Blocks for at most about twice the time-out; call before the event loop runs.
    Role start(const QStringList &arguments, int timeoutMs = 3000);

    QString serverPath() const { return m_serverPath; }

    // In $XDG_RUNTIME_DIR when it is a private folder of this user, else in a private (0700)
    // folder "halvane-<uid>" of the temporary folder; named after a hash of the user. Both ends
    // check that the other is the same user (SO_PEERCRED).
    static QString defaultServerPath();

    // The wire form: "HLV1", a count, then each argument as length and UTF-8 bytes (big endian).
    static QByteArray encodeArguments(const QStringList &arguments);
    enum class DecodeStatus { incomplete, complete, malformed };
    static DecodeStatus decodeArguments(const QByteArray &data, QStringList &arguments);

Q_SIGNALS:
    void argumentsReceived(const QStringList &arguments);

private:
    enum class Forward { taken, nobody, foreignListener };
    Forward forward(const QStringList &arguments, int timeoutMs);
    void acceptConnection();
    void readFrom(QLocalSocket *socket);

    QString m_serverPath;
    QLocalServer *m_server = nullptr;
};

} // namespace halvane
