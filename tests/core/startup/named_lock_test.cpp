#include "core/startup/named_lock.h"

#include "debug_line_capture.h"
#include "probe_process.h"
#include "support/fake_clock.h"
#include "support/test_env.h"

#include "core/util/await_future.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

using namespace halvane;
using namespace halvane::test;
using namespace std::chrono_literals;

namespace {

QString newLockPath()
{
    static int n = 0;
    return makeTempDir(QStringLiteral("lock")) + QStringLiteral("/lock-%1.lock").arg(++n);
}

const QString kTaken = QStringLiteral("INFO: [acquireLock] _hasLock=true !");
const QString kTrying = QStringLiteral("INFO: [acquireLock] trying to lock: quarnLock");

// A probe process that takes the lock of a path.
struct Probe : ProbeProcess
{
    void start(const QString &lockPath, int timeoutMs, int holdMs)
    {
        ProbeProcess::start(qEnvironmentVariable("HALVANE_NAMED_LOCK_PROBE"),
            { lockPath, QString::number(timeoutMs), QString::number(holdMs) });
    }
};

} // namespace

TEST(NamedLock, FreeLockIsTakenAtOnceWithOnlyTheTakenLine)
{
    FakeClock clock;
    DebugLineCapture debug;
    LockHolder holder(newLockPath());
    QFuture<bool> acquired = acquireLock(&holder, 5s, clock);
    ASSERT_TRUE(acquired.isFinished());
    EXPECT_TRUE(acquired.result());
    EXPECT_TRUE(holder.hasLock());
    ASSERT_NE(holder.port(), nullptr);
    EXPECT_EQ(holder.port()->name(), QStringLiteral("quarnLock"));
    EXPECT_EQ(debug.lines(), QStringList { kTaken });
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(NamedLock, HeldLockGetsSixTriesInFiveSecondsThenNone)
{
    FakeClock clock;
    const QString path = newLockPath();
    LockHolder first(path);
    ASSERT_TRUE(acquireLock(&first, 5s, clock).result());

    DebugLineCapture debug;
    LockHolder second(path);
    QFuture<bool> acquired = acquireLock(&second, 5s, clock);
    clock.advance(4999ms);
    EXPECT_FALSE(acquired.isFinished());
    EXPECT_EQ(debug.count(kTrying), 5); // tries at 0, 1, 2, 3 and 4 s
    clock.advance(1ms);
    ASSERT_TRUE(acquired.isFinished());
    EXPECT_FALSE(acquired.result());
    EXPECT_FALSE(second.hasLock());
    EXPECT_EQ(second.port(), nullptr);
    EXPECT_EQ(debug.lines().last(),
        QStringLiteral("INFO: [acquireLock] failed to get lock: quarnLock after timeout: 5000"));
    EXPECT_EQ(debug.lines().size(), 6);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(NamedLock, WaitingHolderGetsTheLockOnTheTryAfterTheRelease)
{
    FakeClock clock;
    const QString path = newLockPath();
    LockHolder first(path);
    ASSERT_TRUE(acquireLock(&first, 5s, clock).result());
    LockHolder second(path);
    QFuture<bool> acquired = acquireLock(&second, 30s, clock);
    clock.advance(2500ms);
    releaseBackupLock(first);
    EXPECT_FALSE(acquired.isFinished()) << "the next try is one second after the last";
    clock.advance(500ms);
    ASSERT_TRUE(acquired.isFinished());
    EXPECT_TRUE(acquired.result());
    EXPECT_TRUE(second.hasLock());
}

TEST(NamedLock, ReleaseByAHolderWithoutTheLockLeavesItTaken)
{
    FakeClock clock;
    const QString path = newLockPath();
    LockHolder owner(path);
    ASSERT_TRUE(acquireLock(&owner, 1s, clock).result());
    LockHolder other(path);

    DebugLineCapture debug;
    releaseLock(other); // the test screen's release does not check, but frees only its own
    EXPECT_EQ(debug.lines(),
        (QStringList {
            QStringLiteral("INFO: [releaseLock] start"), QStringLiteral("INFO: [releaseLock] finish") }));
    EXPECT_FALSE(other.hasLock());
    EXPECT_EQ(LockPort::tryTake(path), nullptr);

    releaseBackupLock(other);
    EXPECT_EQ(
        debug.lines().last(), QStringLiteral("INFO: [releaseLock] we don't have lock, nothing to release"));
    EXPECT_EQ(LockPort::tryTake(path), nullptr);
    EXPECT_TRUE(owner.hasLock());

    releaseBackupLock(owner);
    EXPECT_FALSE(owner.hasLock());
    EXPECT_EQ(owner.port(), nullptr);
    EXPECT_NE(LockPort::tryTake(path), nullptr);
}

TEST(NamedLock, LoggedAcquiresNameTheirLoggerAndResult)
{
    FakeClock clock;
    const QString path = newLockPath();
    {
        LoggerCapture log(QStringLiteral("BackgroundServiceTest"));
        LockHolder holder(path);
        ASSERT_TRUE(lockTestAcquire(&holder, clock).result());
        EXPECT_EQ(log.messages(),
            (QStringList {
                QStringLiteral("Acquiring lock"), QStringLiteral("Receive port: LockPort(quarnLock)") }));

        LoggerCapture serviceLog(QStringLiteral("BackgroundService"));
        DebugLineCapture debug;
        LockHolder waiting(path);
        QFuture<bool> acquired = acquireLockWithTimeout(&waiting, clock);
        clock.advance(30s);
        ASSERT_TRUE(acquired.isFinished());
        EXPECT_FALSE(acquired.result());
        EXPECT_EQ(debug.count(kTrying), 30); // 31 tries: at 0 to 30 s
        EXPECT_EQ(serviceLog.messages(),
            (QStringList { QStringLiteral("Acquiring lock"), QStringLiteral("Receive port: null") }));
    }
}

TEST(NamedLock, PortDeliversMessagesToItsListeners)
{
    LockHolder holder(newLockPath());
    ASSERT_TRUE(acquireLock(&holder, 1s).result());
    QSignalSpy received(holder.port(), &LockPort::messageReceived);
    holder.port()->send(QStringLiteral("Progress: 2024-01-01T00:00:00"));
    ASSERT_TRUE(received.wait(2000));
    EXPECT_EQ(received.at(0).at(0).toString(), QStringLiteral("Progress: 2024-01-01T00:00:00"));
}

TEST(NamedLock, ThreadsOfOneProcessExcludeEachOther)
{
    const QString path = newLockPath();
    std::atomic<int> inside { 0 };
    std::atomic<int> maxInside { 0 };
    std::atomic<int> taken { 0 };
    QList<QFuture<void>> workers;
    for (int i = 0; i < 4; ++i) {
        workers.append(QtConcurrent::run([&] {
            LockHolder holder(path);
            if (!awaitFuture(acquireLock(&holder, 10s, systemClock(), 20ms)))
                return;
            ++taken;
            const int now = ++inside;
            int seen = maxInside.load();
            while (now > seen && !maxInside.compare_exchange_weak(seen, now)) { }
            QThread::msleep(60);
            --inside;
            releaseBackupLock(holder);
        }));
    }
    for (QFuture<void> &worker : workers)
        worker.waitForFinished();
    EXPECT_EQ(taken.load(), 4);
    EXPECT_EQ(maxInside.load(), 1);
}

TEST(NamedLock, AnotherProcessHoldingMakesUsTimeOutAndItsDeathFreesTheLock)
{
    const QString path = newLockPath();
    Probe holder;
    holder.start(path, 1000, -1);
    ASSERT_EQ(holder.waitForLine(), QByteArray("acquired"));

    LockHolder ours(path);
    DebugLineCapture debug;
    EXPECT_FALSE(awaitFuture(acquireLock(&ours, 1500ms)));
    EXPECT_EQ(debug.count(kTrying), 2); // tries at 0, 1 and 2 s

    // Killed without a chance to release: the system frees the lock with the process.
    ::kill(pid_t(holder.process->processId()), SIGKILL);
    ASSERT_TRUE(holder.process->waitForFinished(5000));
    QFuture<bool> retaken = acquireLock(&ours, 1s);
    ASSERT_TRUE(retaken.isFinished());
    EXPECT_TRUE(retaken.result());
}

TEST(NamedLock, AnotherProcessWaitsUntilWeRelease)
{
    const QString path = newLockPath();
    LockHolder ours(path);
    ASSERT_TRUE(acquireLock(&ours, 1s).result());

    Probe waiter;
    waiter.start(path, 10000, 0);
    QTest::qWait(1300);
    EXPECT_FALSE(waiter.process->canReadLine());
    releaseBackupLock(ours);
    EXPECT_EQ(waiter.waitForLine(5000), QByteArray("acquired"));
    EXPECT_EQ(waiter.waitForLine(5000), QByteArray("released"));
    ASSERT_TRUE(waiter.process->waitForFinished(5000));
    EXPECT_EQ(waiter.process->exitCode(), 0);

    // And a probe that cannot get it within its time-out says so.
    ASSERT_TRUE(acquireLock(&ours, 1s).result());
    Probe late;
    late.start(path, 500, 0);
    EXPECT_EQ(late.waitForLine(5000), QByteArray("timeout"));
}

TEST(NamedLock, DefaultPathLiesInThePrivateRuntimeFolder)
{
    EXPECT_EQ(defaultNamedLockPath(),
        qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/halvane-quarnLock.lock"));
}
