#pragma once

#include "core/util/clock.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

namespace halvane {

// The lock that serialises backup runs of the UI instance and the background-service instance.
inline constexpr char kNamedLockName[] = "quarnLock";

inline constexpr std::chrono::seconds kNamedLockRetryInterval { 1 };
inline constexpr std::chrono::seconds kBackupLockTimeout { 30 };
inline constexpr std::chrono::seconds kLockTestTimeout { 5 };

// The lock file of the user's session: "halvane-quarnLock.lock" in the private runtime folder.
QString defaultNamedLockPath();

// Proof of holding the lock: an exclusive flock on the lock file, taken on a descriptor of its
// own. Every handle opens the file afresh, so two threads of one process exclude each other as two
// processes do; closing the handle or the end of the process (however it ends) frees the lock.
// Messages sent to the port reach its messageReceived listeners on the port's thread.
class LockPort : public QObject
{
    Q_OBJECT

public:
    ~LockPort() override;

    // One attempt, without waiting: the port when the lock was free, else null. A lock file that
    // cannot be opened counts as a taken lock, after a warning.
    static std::unique_ptr<LockPort> tryTake(const QString &lockPath = defaultNamedLockPath());

    QString name() const { return QString::fromLatin1(kNamedLockName); }
    QString toString() const;

    void send(const QString &message);

Q_SIGNALS:
    void messageReceived(const QString &message);

private:
    explicit LockPort(int fd);

    int m_fd;
};

// Whoever takes the lock keeps its state here: the backup state of either instance, or the test
// screen. Belongs to one thread; acquires and releases run there.
class LockHolder : public QObject
{
    Q_OBJECT

public:
    explicit LockHolder(QString lockPath = defaultNamedLockPath(), QObject *parent = nullptr);
    ~LockHolder() override;

    QString lockPath() const { return m_lockPath; }
    bool hasLock() const { return m_hasLock; }
    // Null while the lock is not held.
    LockPort *port() const { return m_port.get(); }

    void take(std::unique_ptr<LockPort> port);
    // Closes the port (freeing the lock when it held it) and clears hasLock.
    void drop();

private:
    QString m_lockPath;
    bool m_hasLock = false;
    std::unique_ptr<LockPort> m_port;
};

// Tries at once, then once a second after each failure, until a try succeeds or one made after
// the time-out fails. Gives true when the holder got the lock (its port is then in the holder).
// Timers run on the calling thread's event loop; a holder destroyed meanwhile ends it with false.
QFuture<bool> acquireLock(LockHolder *holder, std::chrono::milliseconds timeout, Clock &clock = systemClock(),
    std::chrono::milliseconds retryInterval = kNamedLockRetryInterval);

// The backup runs' acquire (30 s), logged under "BackgroundService".
QFuture<bool> acquireLockWithTimeout(LockHolder *holder, Clock &clock = systemClock());
// The test screen's acquire (5 s), logged under "BackgroundServiceTest".
QFuture<bool> lockTestAcquire(LockHolder *holder, Clock &clock = systemClock());

// The test screen's release: closes whatever port the holder has. It frees the lock only when
// this holder held it; another holder's lock stays taken.
void releaseLock(LockHolder &holder);
// The backup runs' release: does nothing but say so when the holder does not hold the lock.
void releaseBackupLock(LockHolder &holder);

// "Receive port: " text of a holder after an acquire: its port, or "null".
QString lockPortText(const LockHolder &holder);

} // namespace halvane
