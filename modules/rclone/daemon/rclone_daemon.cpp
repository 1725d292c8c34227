/*
 * Starts an rclone child process, learns its port from its log, and hands out an endpoint with
 * address and credentials until the child ends or is stopped. ensureRunning() decides between
 * reuse, deferral and restart; start() prepares the files, launches a supervisor thread and
 * publishes the endpoint after three successful probes. The supervisor lives in Process::run() and
 * reports back through the Process fields and their condition variable. Locks are taken in the
 * order m_startMutex, m_mutex, Process::mutex, and a supervisor is joined with neither of the last
 * two held, because it needs the Process mutex to finish.
 */
#include "rclone/daemon/rclone_daemon.h"

#include "core/util/private_folder.h"

#include "core/logging/logger.h"
#include "core/network/http_client.h"
#include "core/network/redaction.h"
#include "core/resources/app_directories.h"
#include "rclone/daemon/rclone_config_encryption.h"
#include "rclone/daemon/rclone_error.h"
#include "rclone/daemon/rclone_http.h"
#include "rclone/daemon/rclone_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>

#include <condition_variable>
#include <string>
#include <thread>
#include <vector>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace halvane {

namespace {

QByteArray randomToken(int bytes)
{
    // Unpadded URL-safe text, so that the token fits anywhere: 9 bytes give 12 characters, 32
    // bytes give 43.
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(raw.begin(), raw.end());
    return raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// The configuration file holds remote secrets: it is made, and kept, readable by us alone.
void prepareConfigFile(const QString &path)
{
    // Callers of start() expect RcloneError, so the folder helper's own exception type is
    // translated here.
    try {
        ensurePrivateFolder(QFileInfo(path).absolutePath());
        ensurePrivateFile(path);
    } catch (const PrivateFolderError &error) {
        throw RcloneError(QStringLiteral("Cannot prepare the rclone configuration file: ") + error.message());
    }
}

std::vector<std::string> childEnvironment(
    const QByteArray &user, const QByteArray &password, const std::optional<QString> &configPassword)
{
    std::vector<std::string> env;
    // Matching at position 0 with the "=" included drops exactly that variable, while "RCLONE_RC_"
    // drops the whole family. The inherited entries go before ours are added, so that no name
    // appears twice with two values.
    for (char **entry = environ; entry && *entry; ++entry) {
        const std::string text(*entry);
        // A machine-wide CA bundle breaks rclone's S3 remotes; the remote-control settings and the
        // configuration's password are ours.
        if (text.rfind("AWS_CA_BUNDLE=", 0) == 0 || text.rfind("RCLONE_RC_", 0) == 0
            || text.rfind("RCLONE_CONFIG_PASS=", 0) == 0 || text.rfind("RCLONE_PASSWORD_COMMAND=", 0) == 0)
            continue;
        env.push_back(text);
    }
    // With no password the variable is left out altogether rather than set to an empty one.
    if (configPassword)
        env.push_back("RCLONE_CONFIG_PASS=" + configPassword->toStdString());
    env.push_back("RCLONE_RC_USER=" + user.toStdString());
    env.push_back("RCLONE_RC_PASS=" + password.toStdString());
    return env;
}

// Anything but a 200 with a JSON object becomes an RcloneError, so callers can read the result
// without checking it again.
QJsonObject probe(HttpClient &client, const RcloneEndpoint &endpoint, const QString &method)
{
    const HttpResponse response = postToRcloneDaemon(
        client, endpoint.baseUrl, endpoint.authorization, method, "{}", std::chrono::seconds(10));
    if (response.status != 200)
        throw RcloneError(
            QStringLiteral("The rclone daemon answered %1 with HTTP %2").arg(method).arg(response.status));
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(response.body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw RcloneError(QStringLiteral("The rclone daemon's reply to %1 is not a JSON object").arg(method));
    return doc.object();
}

// Whether any job of the daemon is still running; a daemon that does not answer has none.
bool hasRunningJobs(const RcloneEndpoint &endpoint)
{
    try {
        HttpClient client;
        const QJsonObject list = probe(client, endpoint, QStringLiteral("job/list"));
        for (const QJsonValue &id : list.value(QStringLiteral("jobids")).toArray()) {
            const QByteArray body = QJsonDocument(
                QJsonObject { { QStringLiteral("jobid"),
                    id } }).toJson(QJsonDocument::Compact);
            const HttpResponse response = postToRcloneDaemon(client, endpoint.baseUrl, endpoint.authorization,
                QStringLiteral("job/status"), body, std::chrono::seconds(10));
            const QJsonObject status = QJsonDocument::fromJson(response.body).object();
            // A job whose status is refused counts as over. A 200 reply without a true "finished"
            // counts as running, which puts off the restart rather than risk a transfer.
            if (response.status == 200 && !status.value(QStringLiteral("finished")).toBool())
                return true;
        }
    } catch (const std::exception &) { }
    return false;
}

} // namespace

// One daemon process, watched by its own supervisor thread. The thread forks the process (so the
// kernel stops it when the thread, and with it our process, goes away), reads its log until the
// end, and reaps it.
struct RcloneDaemon::Process
{
    // Guards the fields from pid to earlyLines; waits on changed use it too. The thread handle is
    // outside it and is left to start() and stop().
    std::mutex mutex;
    std::condition_variable changed;
    // Stays -1 until the fork has succeeded, so a kill needs pid > 0 as well as !ended: kill(-1)
    // would signal every process we may reach.
    pid_t pid = -1;
    // 0 until the log has told the port, which is what start() waits for.
    int port = 0;
    bool ended = false;
    bool stopping = false; // stop() asked it to end: its exit is no failure
    QString failure; // why it could not start
    QStringList earlyLines; // log lines before it was ready, for the start error
    std::thread supervisor;

    void run(std::vector<std::string> args, std::vector<std::string> env);
    void finish(const QString &why)
    {
        // The first reason wins: an exec error recorded in run() is not replaced by the "exited
        // with code 127" that follows from it.
        std::lock_guard lock(mutex);
        if (failure.isEmpty())
            failure = why;
        ended = true;
        changed.notify_all();
    }
};

void RcloneDaemon::Process::run(std::vector<std::string> args, std::vector<std::string> env)
{
    // Both pointer arrays are built before the fork, since the child of a threaded process must
    // not allocate. They point into args and env, which stay unchanged until exec.
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (std::string &entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    int logPipe[2];
    // Carries the errno of a failed exec. A successful exec closes the child's write end, so the
    // parent then reads end-of-file instead of a number.
    int execPipe[2];
    if (::pipe2(logPipe, O_CLOEXEC) != 0)
        return finish(QStringLiteral("pipe failed"));
    if (::pipe2(execPipe, O_CLOEXEC) != 0) {
        ::close(logPipe[0]);
        ::close(logPipe[1]);
        return finish(QStringLiteral("pipe failed"));
    }
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    // Taken before the fork, so that the child can tell whether its parent died before the death
    // signal was set up; in that case no signal would come and it exits by itself.
    const pid_t parent = ::getpid();

    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls from here to exec.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(127);
        // A blocked signal mask and ignored signals survive exec. Without this reset, a mask set
        // in our threads could keep SIGTERM from ever reaching rclone.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGINT, SIG_DFL);
        ::dup2(devNull, 0);
        ::dup2(devNull, 1);
        ::dup2(logPipe[1], 2);
        ::dup2(execPipe[1], 3);
        ::fcntl(3, F_SETFD, FD_CLOEXEC);
        ::close_range(4, ~0U, 0);
        ::execve(argv[0], argv.data(), envp.data());
        // Reached only when execve has failed. The number goes to the parent through descriptor 3,
        // and the exit skips the handlers that belong to the parent's copy of the program.
        const int code = errno;
        [[maybe_unused]] const ssize_t written = ::write(3, &code, sizeof code);
        ::_exit(127);
    }
    ::close(logPipe[1]);
    ::close(execPipe[1]);
    if (devNull >= 0)
        ::close(devNull);
    if (child < 0) {
        ::close(logPipe[0]);
        ::close(execPipe[0]);
        return finish(QStringLiteral("fork failed"));
    }
    {
        // From here on stop() can signal the child, even while it is still starting.
        std::lock_guard lock(mutex);
        pid = child;
    }

    int execError = 0;
    ssize_t got;
    // Blocks until the child has run exec or given up. End-of-file can arrive only because our own
    // copy of the write end was closed above.
    do {
        got = ::read(execPipe[0], &execError, sizeof execError);
    } while (got < 0 && errno == EINTR);
    ::close(execPipe[0]);
    // No early return: the child has exited, so the log loop below meets end-of-file at once, and
    // the normal path reaps it and calls finish().
    if (got == ssize_t(sizeof execError)) {
        std::lock_guard lock(mutex);
        failure = QStringLiteral("Cannot run %1: %2")
                      .arg(QString::fromStdString(args.front()),
                          QString::fromLocal8Bit(std::strerror(execError)));
    }

    static const QRegularExpression ready(
        QStringLiteral("Serving remote control on http://127\\.0\\.0\\.1:(\\d+)/"));
    // Keeps the unfinished last line between reads: "abc" newline "de" followed by "f" newline
    // logs "abc" and then "def".
    QByteArray pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(logPipe[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // End-of-file means that each holder of the pipe's write end is gone, usually because
        // rclone has ended.
        if (n <= 0)
            break;
        pending.append(buffer, n);
        qsizetype newline;
        while ((newline = pending.indexOf('\n')) >= 0) {
            // Redacted before it goes anywhere, since the line reaches both the log and, through
            // earlyLines, the text of a start error.
            const QString line = redactSecrets(QString::fromUtf8(pending.left(newline)).trimmed());
            pending.remove(0, newline + 1);
            if (line.isEmpty())
                continue;
            // rclone marks its lines "ERROR :", "NOTICE:", "INFO  :"...
            Logger::get(QLatin1String(kRcloneLoggerName))
                .log(line.contains(QLatin1String(" ERROR ")) ? LogLevel::Warning : LogLevel::Fine, line);
            std::lock_guard lock(mutex);
            // The first match fixes the port for good. Until then up to 20 other lines are kept to
            // explain a failed start; later lines are only logged.
            if (port == 0) {
                const QRegularExpressionMatch match = ready.match(line);
                if (match.hasMatch()) {
                    port = match.captured(1).toInt();
                    changed.notify_all();
                } else if (earlyLines.size() < 20) {
                    earlyLines.append(line);
                }
            }
        }
    }
    ::close(logPipe[0]);

    // Wait for the end without reaping first: until it is marked ended under the lock, its pid
    // cannot be reused, so a concurrent kill() never reaches another process.
    siginfo_t info {};
    while (::waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) { }
    QString why;
    if (info.si_code == CLD_EXITED)
        why = QStringLiteral("rclone exited with code %1").arg(info.si_status);
    else
        why = QStringLiteral("rclone was ended by signal %1").arg(info.si_status);
    // rclone answers SIGTERM with exit code 143 (128 + 15).
    const bool asked = info.si_code == CLD_EXITED ? info.si_status == 128 + SIGTERM
                                                  : info.si_status == SIGTERM || info.si_status == SIGKILL;
    bool stopped;
    {
        // Both must hold: an exit with code 1 after stop() is still logged as an end with its
        // reason, and so is a SIGTERM that came from elsewhere.
        std::lock_guard lock(mutex);
        stopped = stopping && asked;
    }
    if (stopped)
        qCDebug(lcRclone).noquote() << "rcd stopped";
    else
        qCDebug(lcRclone).noquote() << "rcd ended:" << why;
    finish(why);
    // Reaping comes after finish(): whoever takes the lock now sees ended and no longer signals
    // this pid, which the system may reuse from here on.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
}

RcloneDaemon &RcloneDaemon::instance()
{
    // Built on first use, also when several threads arrive together, and destroyed at exit, which
    // runs stop() once more.
    static RcloneDaemon daemon;
    return daemon;
}

RcloneDaemon::RcloneDaemon() = default;

RcloneDaemon::~RcloneDaemon()
{
    stop();
}

void RcloneDaemon::setSettings(const RcloneDaemonSettings &settings)
{
    std::lock_guard lock(m_mutex);
    m_settings = settings;
}

void RcloneDaemon::setEncryptConfig(bool encrypt)
{
    std::lock_guard lock(m_mutex);
    m_settings.encryptConfig = encrypt;
}

RcloneDaemonSettings RcloneDaemon::settings() const
{
    std::lock_guard lock(m_mutex);
    // Defaults go into a copy, so empty fields stay empty in m_settings and PATH is searched anew
    // on each call. program can still be empty afterwards; start() turns that into an error.
    RcloneDaemonSettings resolved = m_settings;
    if (resolved.program.isEmpty())
        resolved.program = QStandardPaths::findExecutable(QStringLiteral("rclone"));
    if (resolved.configPath.isEmpty())
        resolved.configPath = appSupportFolder() + QStringLiteral("/rclone.conf");
    if (resolved.cacheDir.isEmpty())
        resolved.cacheDir
            = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/rclone");
    return resolved;
}

std::shared_ptr<const RcloneEndpoint> RcloneDaemon::runningEndpoint() const
{
    std::lock_guard lock(m_mutex);
    if (!m_process || !m_endpoint)
        return nullptr;
    // Taken inside m_mutex, as in pid(). Code that holds a Process mutex must not ask for m_mutex,
    // or the two could deadlock.
    std::lock_guard processLock(m_process->mutex);
    return m_process->ended ? nullptr : m_endpoint;
}

std::shared_ptr<const RcloneEndpoint> RcloneDaemon::ensureRunning()
{
    if (auto endpoint = runningEndpoint())
        return endpoint;
    return ensureRunning(RcloneLaunchOptions {});
}

std::shared_ptr<const RcloneEndpoint> RcloneDaemon::ensureRunning(const RcloneLaunchOptions &wanted)
{
    // The usual case returns here without waiting for a start in progress.
    if (auto endpoint = runningEndpoint(); endpoint && endpoint->launch == wanted)
        return endpoint;
    // Starts are serialised; pid() and hasEnded() stay quick meanwhile.
    std::lock_guard startLock(m_startMutex);
    // Looked up again under the start lock: a thread that waited here may find the daemon that
    // another one has just started.
    auto endpoint = runningEndpoint();
    if (endpoint && endpoint->launch == wanted)
        return endpoint;
    if (endpoint) {
        // A busy daemon with other options is handed out as it is. After one check finds a job,
        // calls in the next 2 seconds skip the job queries, which could take up to 10 seconds
        // each.
        const auto now = std::chrono::steady_clock::now();
        if (now < m_restartDeferredUntil)
            return endpoint;
        if (hasRunningJobs(*endpoint)) {
            m_restartDeferredUntil = now + std::chrono::seconds(2);
            return endpoint;
        }
        Logger::get(QLatin1String(kRcloneLoggerName))
            .info(QStringLiteral("Restarting the rclone daemon for a new user agent or certificate"));
        // stop() does not take m_startMutex, so calling it with that lock held is fine; making it
        // take the lock would deadlock here.
        stop();
    }
    return start(wanted);
}

// The caller holds m_startMutex, and any earlier daemon has ended or been stopped. The new process
// stays local until the last step, so a failure on the way leaves no daemon published.
std::shared_ptr<const RcloneEndpoint> RcloneDaemon::start(const RcloneLaunchOptions &launch)
{
    // Read before m_mutex is taken below, because settings() locks it as well and it is not
    // recursive.
    const RcloneDaemonSettings resolved = settings();
    std::shared_ptr<Process> old;
    {
        std::lock_guard lock(m_mutex);
        old = std::exchange(m_process, nullptr);
        m_endpoint.reset();
    }
    // A daemon that died by itself still has a joinable thread, and destroying one would terminate
    // the program. The join also waits until the old child is reaped.
    if (old && old->supervisor.joinable())
        old->supervisor.join();

    if (resolved.program.isEmpty())
        throw RcloneError(QStringLiteral("rclone is not installed (no rclone on PATH)"));
    prepareConfigFile(resolved.configPath);
    std::optional<QString> configPassword;
    // The file is encrypted before the launch, and the same password goes into the child's
    // environment. With none available, both steps are skipped together.
    if (resolved.encryptConfig) {
        configPassword = rcloneConfigPasswordFromSecureStore();
        if (configPassword)
            encryptRcloneConfigFile(resolved.configPath, *configPassword);
    }
    try {
        ensurePrivateFolder(resolved.cacheDir);
    } catch (const PrivateFolderError &error) {
        throw RcloneError(QStringLiteral("Cannot create the rclone cache folder: ") + error.message());
    }

    // New credentials for each start, so an endpoint kept from an earlier daemon cannot log in to
    // this one.
    const QByteArray user = "halvane-" + randomToken(9);
    const QByteArray password = randomToken(32);
    std::vector<std::string> args {
        QFile::encodeName(resolved.program).toStdString(),
        "rcd",
        "--config",
        QFile::encodeName(resolved.configPath).toStdString(),
        "--cache-dir",
        QFile::encodeName(resolved.cacheDir).toStdString(),
        "--rc-addr",
        "127.0.0.1:0",
        // An encrypted file without its password must fail, never wait for a prompt.
        "--ask-password=false",
    };
    if (!launch.userAgent.isEmpty()) {
        args.push_back("--user-agent");
        args.push_back(launch.userAgent.toStdString());
    }
    if (!launch.caCertPath.isEmpty()) {
        args.push_back("--ca-cert");
        args.push_back(QFile::encodeName(launch.caCertPath).toStdString());
    }

    // The lambda holds its own reference, so the Process outlives the thread's work even after
    // stop() has dropped the member.
    auto process = std::make_shared<Process>();
    process->supervisor = std::thread(
        [process, args = std::move(args), env = childEnvironment(user, password, configPassword)]() mutable {
            process->run(std::move(args), std::move(env));
        });

    // For a child that is not published yet, so stop() cannot reach it. The kill closes the log
    // pipe, which lets run() finish; the join has to wait until the lock is released, because
    // finish() takes it.
    const auto stopStarted = [&] {
        {
            std::lock_guard lock(process->mutex);
            if (process->pid > 0 && !process->ended)
                ::kill(process->pid, SIGKILL);
        }
        process->supervisor.join();
    };

    int port = 0;
    {
        std::unique_lock lock(process->mutex);
        // Wakes for a port, for an early end or at the timeout. The last two leave port at 0,
        // unless the child told its port and then died, which the probes below discover.
        process->changed.wait_for(
            lock, resolved.startTimeout, [&] { return process->port > 0 || process->ended; });
        port = process->port;
    }
    if (port == 0) {
        QString why;
        {
            std::lock_guard lock(process->mutex);
            why = process->failure.isEmpty() ? QStringLiteral("it did not report its address in time")
                                             : process->failure;
            if (!process->earlyLines.isEmpty())
                why += QStringLiteral(" (") + process->earlyLines.join(QStringLiteral("; "))
                    + QLatin1Char(')');
        }
        // Must come before the throw: unwinding past a joinable supervisor would terminate the
        // program. The reason was collected first, so it describes the failure and not this kill.
        stopStarted();
        Logger::get(QLatin1String(kRcloneLoggerName))
            .warning(QStringLiteral("rclone daemon failed to start: ") + why);
        throw RcloneError(QStringLiteral("The rclone daemon could not be started: ") + why);
    }

    auto endpoint = std::make_shared<RcloneEndpoint>();
    endpoint->baseUrl = "http://127.0.0.1:" + QByteArray::number(port) + '/';
    endpoint->authorization = "Basic " + (user + ':' + password).toBase64();
    endpoint->launch = launch;
    {
        std::lock_guard lock(process->mutex);
        endpoint->pid = process->pid;
    }
    // A known port does not prove that the daemon answers, so it is published only after these
    // replies, which also fill info.
    try {
        HttpClient client;
        const QJsonObject version = probe(client, *endpoint, QStringLiteral("core/version"));
        const QJsonObject methods = probe(client, *endpoint, QStringLiteral("rc/list"));
        const QJsonObject options = probe(client, *endpoint, QStringLiteral("options/get"));
        endpoint->info = RcloneDaemonInfo::fromReplies(version, methods, options);
    } catch (const std::exception &error) {
        stopStarted();
        throw RcloneError(QStringLiteral("The rclone daemon could not be started: ")
            + redactSecrets(QString::fromUtf8(error.what())));
    }

    // Stop with the application object, before its folders go; the destructor covers the rest.
    static std::once_flag stopWithApplication;
    // Registered once per process, however often the daemon is restarted. Without an application
    // object the registration is left to a later start.
    if (QCoreApplication::instance())
        std::call_once(stopWithApplication, [] { qAddPostRoutine([] { RcloneDaemon::instance().stop(); }); });

    // Process and endpoint change under one lock, so readers see a matching pair. Generations
    // start at 1, which keeps the default 0 from matching a started daemon.
    std::lock_guard lock(m_mutex);
    endpoint->generation = ++m_generation;
    m_process = process;
    m_endpoint = endpoint;
    Logger::get(QLatin1String(kRcloneLoggerName))
        .info(QStringLiteral("rclone daemon %1 running, pid %2")
                  .arg(endpoint->info.version)
                  .arg(endpoint->pid));
    return m_endpoint;
}

bool RcloneDaemon::hasEnded(quint64 generation, std::chrono::milliseconds grace)
{
    std::shared_ptr<Process> process;
    {
        std::lock_guard lock(m_mutex);
        // An endpoint that has been replaced or stopped counts as ended at once, without using up
        // the grace time.
        if (!m_endpoint || m_endpoint->generation != generation)
            return true;
        process = m_process;
    }
    std::unique_lock lock(process->mutex);
    // Gives the value of ended, so false means that the daemon still runs after the whole grace
    // time. Only the Process lock is involved, and the wait releases it for finish().
    return process->changed.wait_for(lock, grace, [&] { return process->ended; });
}

qint64 RcloneDaemon::pid() const
{
    std::lock_guard lock(m_mutex);
    if (!m_process)
        return 0;
    std::lock_guard processLock(m_process->mutex);
    return m_process->ended ? 0 : m_process->pid;
}

void RcloneDaemon::stop()
{
    std::shared_ptr<Process> process;
    {
        std::lock_guard lock(m_mutex);
        // Detached first, so that other threads see no daemon from now on and a second stop()
        // finds nothing to do.
        process = std::exchange(m_process, nullptr);
        m_endpoint.reset();
    }
    if (!process)
        return;
    {
        std::unique_lock lock(process->mutex);
        if (process->pid > 0 && !process->ended) {
            // SIGTERM ends rcd in well under a second; "core/quit" takes seconds.
            process->stopping = true;
            ::kill(process->pid, SIGTERM);
            // The wait gives up the lock so that the supervisor can set ended. After 3 seconds
            // without an end the lock is held again and the pid is still unreaped, so SIGKILL
            // reaches the right process.
            if (!process->changed.wait_for(lock, std::chrono::seconds(3), [&] { return process->ended; }))
                ::kill(process->pid, SIGKILL);
        }
    }
    if (process->supervisor.joinable())
        process->supervisor.join();
}

} // namespace halvane
