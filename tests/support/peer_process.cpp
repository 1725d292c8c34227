/*
 * Starts a child process with fork and execve, sends its output to a log file and follows it
 * through one pid field, where -1 means no child. Collecting the exit status and clearing the pid
 * happen together in reap(), which the polling, waiting and stopping methods share. A separate
 * helper probes a loopback port, so that callers can tell when a server is ready.
 */
#include "support/peer_process.h"

#include "support/peer_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace halvane::test {

PeerProcess::~PeerProcess()
{
    stop();
}

void PeerProcess::start(
    const QString &program, const QStringList &args, const QString &logFile, const QProcessEnvironment &env)
{
    if (m_pid > 0)
        throw PeerError(QStringLiteral("%1 is already running").arg(program));
    QDir().mkpath(QFileInfo(logFile).absolutePath());
    m_program = program;
    m_logFile = logFile;
    m_exitCode = -1;

    // Everything the child needs is built before fork: after it only
    // async-signal-safe calls are allowed.
    std::vector<std::string> argStore { program.toStdString() };
    for (const QString &arg : args)
        argStore.push_back(arg.toStdString());
    std::vector<std::string> envStore;
    for (const QString &entry : env.toStringList())
        envStore.push_back(entry.toStdString());
    // These pointers lead into the strings of argStore, so the store must not change from here on.
    std::vector<char *> argv;
    for (std::string &s : argStore)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (std::string &s : envStore)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    const std::string logPath = logFile.toStdString();
    const std::string programPath = program.toStdString();
    const pid_t parent = getpid();
    // The death signal follows the forking thread, not the process: only the main
    // thread lives as long as the binary.
    const bool mainThread = gettid() == parent;

    const pid_t pid = fork();
    if (pid < 0)
        throw PeerError(
            QStringLiteral("fork for %1 failed: %2").arg(program, QString::fromLocal8Bit(strerror(errno))));
    if (pid == 0) {
        if (mainThread) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            // If the parent died before prctl took effect, no death signal would ever come; a
            // changed parent pid reveals that.
            if (getppid() != parent)
                _exit(126);
        }
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        const int null = open("/dev/null", O_RDONLY);
        if (log < 0 || null < 0)
            _exit(125);
        dup2(null, 0);
        dup2(log, 1);
        dup2(log, 2);
        // Closes every descriptor from 3 up, so the child holds no sockets or files of the test;
        // the copies on 0 to 2 stay.
        syscall(SYS_close_range, 3U, ~0U, 0U);
        // execve returns only on failure; the parent then finds exit code 127 and the line in the
        // log.
        execve(programPath.c_str(), argv.data(), envp.data());
        static const char failed[] = "exec failed\n";
        [[maybe_unused]] const auto written = write(2, failed, sizeof failed - 1);
        _exit(127);
    }
    m_pid = pid;
}

// True means there is no child left to wait for, including when none was started.
bool PeerProcess::reap(bool block)
{
    if (m_pid <= 0)
        return true;
    int status = 0;
    pid_t r;
    do {
        r = waitpid(m_pid, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0)
        return false;
    // Death by a signal is reported as 128 plus its number, so SIGKILL (9) gives 137. If waitpid
    // fails, the code stays -1.
    if (r == m_pid)
        m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    m_pid = -1;
    return true;
}

bool PeerProcess::isRunning()
{
    return !reap(false);
}

bool PeerProcess::waitForExit(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!reap(false)) {
        // Checked after the poll, so even a zero timeout looks at the child once.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void PeerProcess::terminate()
{
    if (m_pid > 0)
        kill(m_pid, SIGTERM);
}

void PeerProcess::stop(std::chrono::milliseconds grace)
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    if (!waitForExit(grace)) {
        kill(m_pid, SIGKILL);
        // SIGKILL cannot be ignored, so this blocking wait ends and leaves no zombie.
        reap(true);
    }
}

QByteArray PeerProcess::logTail(qint64 maxBytes) const
{
    QFile file(m_logFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The tail is cut by bytes and can begin in the middle of a line.
    if (file.size() > maxBytes)
        file.seek(file.size() - maxBytes);
    return file.readAll();
}

bool portAcceptsConnections(quint16 port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

} // namespace halvane::test
