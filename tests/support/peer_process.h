#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <chrono>

namespace halvane::test {

// One child process of a test peer, started with fork/exec rather than QProcess so
// that it needs no event loop and can still be stopped from a static destructor.
// Its output goes to a log file. Started from the main thread, it gets SIGTERM when
// the test binary dies, so a crashed test leaves no peer behind.
class PeerProcess
{
public:
    PeerProcess() = default;
    PeerProcess(const PeerProcess &) = delete;
    PeerProcess &operator=(const PeerProcess &) = delete;
    ~PeerProcess();

    // Throws PeerError when the program cannot be started.
    void start(const QString &program, const QStringList &args, const QString &logFile,
        const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());
    // SIGTERM, then SIGKILL after the grace period; reaps the child.
    void stop(std::chrono::milliseconds grace = std::chrono::seconds(3));
    // SIGTERM only, so that several children can wind down at once before stop().
    void terminate();

    bool isRunning();
    // Waits for the child to end on its own; false on timeout. exitCode() is then set.
    bool waitForExit(std::chrono::milliseconds timeout);
    int exitCode() const { return m_exitCode; }

    pid_t pid() const { return m_pid; }
    QString program() const { return m_program; }
    QString logFile() const { return m_logFile; }
    QByteArray logTail(qint64 maxBytes = 4000) const;

private:
    bool reap(bool block);

    pid_t m_pid = -1;
    int m_exitCode = -1;
    QString m_program;
    QString m_logFile;
};

// Whether something accepts connections on the loopback port.
bool portAcceptsConnections(quint16 port);

} // namespace halvane::test
