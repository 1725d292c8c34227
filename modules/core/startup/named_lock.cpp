/*
 * Takes and frees a lock on a file through flock, retrying on a clock timer instead of blocking
 * the thread. acquireLock makes an AcquireRun, which calls LockPort::tryTake until it succeeds or
 * the time is up. A port that was won moves into the LockHolder before the future finishes, so
 * continuations find it there. The port owns the descriptor; destroying it, through drop or along
 * with its holder, frees the lock.
 */
#include "core/startup/named_lock.h"

#include "core/logging/logger.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace halvane {

namespace {

void debugLine(const QString &line)
{
    qDebug().noquote() << line;
}

// One acquire: its attempts, its timer and its result.
class AcquireRun : public std::enable_shared_from_this<AcquireRun>
{
public:
    AcquireRun(LockHolder *holder, std::chrono::milliseconds timeout, Clock &clock,
        std::chrono::milliseconds retryInterval)
        : m_holder(holder)
        , m_timeout(timeout)
        , m_clock(clock)
        , m_retryInterval(retryInterval)
        , m_startMs(clock.nowMs())
    {
        // Started before the first attempt, which may already finish the promise.
        m_promise.start();
    }

    QFuture<bool> future() { return m_promise.future(); }

    void attempt()
    {
        // The QPointer turns null when the holder is destroyed between two tries; a null holder
        // passed in ends the same way.
        if (!m_holder) {
            finish(false);
            return;
        }
        if (auto port = LockPort::tryTake(m_holder->lockPath())) {
            m_holder->take(std::move(port));
            debugLine(QStringLiteral("INFO: [acquireLock] _hasLock=true !"));
            finish(true);
            return;
        }
        // Whole milliseconds: on a clock that keeps exact time, the try at the time-out is the last.
        const qint64 elapsedMs = m_clock.nowMs() - m_startMs;
        // Looked at only after a failed try, so even a zero time-out gets one. With 5 s and an
        // interval of 1 s on an exact clock, tries come at 0, 1, 2, 3, 4 and 5 s, six in all.
        if (elapsedMs >= m_timeout.count()) {
            debugLine(QStringLiteral("INFO: [acquireLock] failed to get lock: %1 after timeout: %2")
                          .arg(QString::fromLatin1(kNamedLockName))
                          .arg(elapsedMs));
            finish(false);
            return;
        }
        debugLine(QStringLiteral("INFO: [acquireLock] trying to lock: %1")
                      .arg(QString::fromLatin1(kNamedLockName)));
        // The callback's shared_ptr keeps the run alive between tries, since acquireLock lets go
        // of its own. Run, timer and callback thus hold each other until finish resets the timer.
        m_timer = m_clock.startTimer(m_retryInterval, [self = shared_from_this()] { self->attempt(); });
    }

private:
    void finish(bool taken)
    {
        m_promise.addResult(taken);
        m_promise.finish();
        m_timer.reset();
    }

    QPointer<LockHolder> m_holder;
    std::chrono::milliseconds m_timeout;
    Clock &m_clock;
    std::chrono::milliseconds m_retryInterval;
    qint64 m_startMs;
    QPromise<bool> m_promise;
    std::unique_ptr<ClockTimer> m_timer;
};

QFuture<bool> loggedAcquire(
    LockHolder *holder, std::chrono::milliseconds timeout, Clock &clock, const QString &loggerName)
{
    Logger &log = Logger::get(loggerName);
    log.info(QStringLiteral("Acquiring lock"));
    // Passes the result on unchanged. The guard covers a holder destroyed before this runs, which
    // is logged as "null".
    return acquireLock(holder, timeout, clock).then([&log, guard = QPointer<LockHolder>(holder)](bool taken) {
        log.info(QStringLiteral("Receive port: ")
            + (taken && guard ? lockPortText(*guard) : QStringLiteral("null")));
        return taken;
    });
}

} // namespace

QString defaultNamedLockPath()
{
    // Qt makes the runtime folder private to the user when it has to fall back from
    // XDG_RUNTIME_DIR; the application-data folder is the last resort.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Instances exclude each other only when they arrive at the same path.
    return QDir(folder).filePath(QStringLiteral("halvane-%1.lock").arg(QString::fromLatin1(kNamedLockName)));
}

LockPort::LockPort(int fd)
    : m_fd(fd)
{ }

LockPort::~LockPort()
{
    // Closing the only descriptor of this open file frees its flock.
    ::close(m_fd);
}

std::unique_ptr<LockPort> LockPort::tryTake(const QString &lockPath)
{
    const QByteArray path = QFile::encodeName(lockPath);
    // open creates a missing file but not a missing folder. O_CLOEXEC keeps the descriptor out of
    // programs started later, where an inherited copy would hold the flock after the port is
    // closed.
    QDir().mkpath(QFileInfo(lockPath).absolutePath());
    // O_NOFOLLOW: a planted link must not make us create or lock some other file.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        Logger::get(QString::fromLatin1(kInstanceLoggerName))
            .warning(QStringLiteral("Cannot open the lock file %1: %2")
                         .arg(lockPath, QString::fromLocal8Bit(std::strerror(errno))));
        return nullptr;
    }
    int result;
    // LOCK_NB makes a taken lock come back at once as EWOULDBLOCK. EINTR says nothing about the
    // lock, so the call is repeated.
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // Saved because close may change errno. EWOULDBLOCK is the ordinary case of a lock held
        // elsewhere and is not logged; other errors are, but they give null too, so acquireLock
        // retries them alike.
        const int error = errno;
        ::close(fd);
        if (error != EWOULDBLOCK) {
            Logger::get(QString::fromLatin1(kInstanceLoggerName))
                .warning(QStringLiteral("Cannot lock %1: %2")
                             .arg(lockPath, QString::fromLocal8Bit(std::strerror(error))));
        }
        return nullptr;
    }
    return std::unique_ptr<LockPort>(new LockPort(fd));
}

QString LockPort::toString() const
{
    return QStringLiteral("LockPort(%1)").arg(name());
}

void LockPort::send(const QString &message)
{
    // Queued even on the port's own thread, so listeners run after send has returned. A port
    // destroyed first takes its undelivered messages with it.
    QMetaObject::invokeMethod(
        this, [this, message] { Q_EMIT messageReceived(message); }, Qt::QueuedConnection);
}

LockHolder::LockHolder(QString lockPath, QObject *parent)
    : QObject(parent)
    , m_lockPath(std::move(lockPath))
{ }

LockHolder::~LockHolder() = default;

void LockHolder::take(std::unique_ptr<LockPort> port)
{
    // Replacing a port closes the former one. The flag follows the new pointer, so taking null
    // amounts to a drop.
    m_port = std::move(port);
    m_hasLock = m_port != nullptr;
}

void LockHolder::drop()
{
    m_hasLock = false;
    m_port.reset();
}

QFuture<bool> acquireLock(LockHolder *holder, std::chrono::milliseconds timeout, Clock &clock,
    std::chrono::milliseconds retryInterval)
{
    // A holder that already has the lock cannot take it again: its own port blocks the flock on
    // the new descriptor, so unless it is dropped meanwhile the run ends with false and the holder
    // keeps its port.
    auto run = std::make_shared<AcquireRun>(holder, timeout, clock, retryInterval);
    QFuture<bool> future = run->future();
    // The first try is made before returning, so the future may already be finished when the
    // caller gets it.
    run->attempt();
    return future;
}

QFuture<bool> acquireLockWithTimeout(LockHolder *holder, Clock &clock)
{
    return loggedAcquire(
        holder, kBackupLockTimeout, clock, QString::fromLatin1(kBackgroundServiceLoggerName));
}

QFuture<bool> lockTestAcquire(LockHolder *holder, Clock &clock)
{
    return loggedAcquire(holder, kLockTestTimeout, clock, QStringLiteral("BackgroundServiceTest"));
}

void releaseLock(LockHolder &holder)
{
    debugLine(QStringLiteral("INFO: [releaseLock] start"));
    holder.drop();
    debugLine(QStringLiteral("INFO: [releaseLock] finish"));
}

void releaseBackupLock(LockHolder &holder)
{
    // After an acquire that timed out this is false, and the release ends here.
    if (!holder.hasLock()) {
        debugLine(QStringLiteral("INFO: [releaseLock] we don't have lock, nothing to release"));
        return;
    }
    releaseLock(holder);
}

QString lockPortText(const LockHolder &holder)
{
    // A held port reads "LockPort(quarnLock)": the text names the lock, not the descriptor.
    return holder.port() ? holder.port()->toString() : QStringLiteral("null");
}

} // namespace halvane
