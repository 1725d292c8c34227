/*
 * Runs the background channel handler against a real lock file, a fake clock and hooks that stand
 * in for the backup pass, the sync jobs and the notifications. A test names a method, the handler
 * answers with a future of bool, and the hooks leave counts, titles and the cancel token in the
 * fixture to be checked. Flags on the fixture choose how the next pass or sync run ends. The state
 * outlives the handlers, so a lock left held or a cancellation would reach later calls of the same
 * test.
 */
#include "backup/background_service/background_channel_handler.h"
#include "backup/background_service/background_service_state.h"

#include "../core/debug_line_capture.h"
#include "core/util/await_future.h"
#include "support/fake_clock.h"
#include "support/test_env.h"

#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace halvane;
using namespace halvane::test;
using namespace std::chrono_literals;

namespace {

const QStringList kBackupMethods { QStringLiteral("backgroundFetch"), QStringLiteral("backgroundProcessing"),
    QStringLiteral("onAssetsChanged") };

// The remote name is set because the fake pass records it, which shows which profile reached it.
StorageProfile photosProfile()
{
    StorageProfile profile;
    profile.rcloneRemoteName = QStringLiteral("photos");
    return profile;
}

class HandlerTest : public ::testing::Test
{
protected:
    // lockPath is declared before state, so the path exists when state is built from it. The hooks
    // read the flags when they run, so a test can change a flag between calls.
    HandlerTest()
        : lockPath(makeTempDir(QStringLiteral("lock")) + QStringLiteral("/quarn.lock"))
        , state(lockPath)
    {
        state.setCurrentProfile(photosProfile());
        hooks.runBackupPass
            = [this](BackgroundServiceState &, const StorageProfile &profile, CancelToken cancel) {
                  ++passes;
                  passProfiles << profile.rcloneRemoteName.value_or(QString());
                  // A null result means the lock is already held, here by the handler's own state.
                  // The comparison keeps nothing, so a port that was taken does not stay with the
                  // fixture.
                  lockFreeDuringPass = LockPort::tryTake(lockPath) != nullptr;
                  passCancel = cancel;
                  // Thrown before any future exists, unlike the sync failure below, which arrives
                  // inside the future. The pass is already counted and its token stored.
                  if (passFails)
                      throw std::runtime_error("no photo library");
                  if (holdPass) {
                      // The future stays unfinished until the test finishes the promise, which
                      // keeps a backup running while other calls arrive.
                      pendingPass = std::make_shared<QPromise<bool>>();
                      pendingPass->start();
                      return pendingPass->future();
                  }
                  return QtFuture::makeReadyFuture(passResult);
              };
        hooks.runDueSyncTasks = [this]() -> QFuture<void> {
            ++syncRuns;
            if (syncFails)
                return QtFuture::makeExceptionalFuture(
                    std::make_exception_ptr(std::runtime_error("bad table")));
            return QtFuture::makeReadyFuture();
        };
        hooks.showBackupNotification = [this](const QString &title) { notifications << title; };
        hooks.cancelBackupNotification = [this] { notifications << QStringLiteral("(cancelled)"); };
    }

    // Builds a new handler for each call and keeps it alive until the answer is in. A held pass
    // would block here, so such a test drives its own handler.
    bool call(const QString &method)
    {
        BackgroundChannelHandler handler(&state, hooks, clock);
        return awaitFuture(handler.handleBackgroundChannelCall(method));
    }

    QString lockPath;
    FakeClock clock;
    BackgroundServiceState state;
    BackgroundServiceHooks hooks;
    int passes = 0;
    int syncRuns = 0;
    bool passResult = true;
    bool passFails = false;
    bool holdPass = false;
    bool syncFails = false;
    // Starts as true, so a pass that never ran cannot look like one that ran under the lock.
    bool lockFreeDuringPass = true;
    QStringList passProfiles;
    QStringList notifications;
    CancelToken passCancel;
    std::shared_ptr<QPromise<bool>> pendingPass;
};

} // namespace

TEST_F(HandlerTest, BackupCallsRunOnePassUnderTheLock)
{
    for (const QString &method : kBackupMethods) {
        SCOPED_TRACE(method.toStdString());
        LoggerCapture log(QStringLiteral("BackgroundService"));
        notifications.clear();
        // The third method gets a pass that ends with false. That is an answer and no failure: the
        // notification is still cancelled rather than replaced by the failure title.
        passResult = method != QLatin1String("onAssetsChanged");
        EXPECT_EQ(call(method), passResult);
        EXPECT_FALSE(lockFreeDuringPass);
        EXPECT_FALSE(state.lock().hasLock());
        EXPECT_NE(LockPort::tryTake(lockPath), nullptr) << "released after the pass";
        EXPECT_EQ(notifications,
            (QStringList { QStringLiteral("Background backup running..."), QStringLiteral("(cancelled)") }));
        const QStringList messages = log.messages();
        EXPECT_EQ(messages.first(), QStringLiteral("Method: ") + method);
        EXPECT_TRUE(messages.contains(QStringLiteral("Backup loop start #1")));
        EXPECT_TRUE(messages.contains(QStringLiteral("Backup loop finish #1. Result: ")
            + (passResult ? QStringLiteral("true") : QStringLiteral("false"))));
    }
    EXPECT_EQ(passes, 3);
    EXPECT_EQ(passProfiles, QStringList(3, QStringLiteral("photos")));
}

TEST_F(HandlerTest, AFailingPassAnswersFalseAndStillReleasesTheLock)
{
    passFails = true;
    LoggerCapture instanceLog(QStringLiteral("instance"));
    DebugLineCapture debug;
    EXPECT_FALSE(call(QStringLiteral("backgroundFetch")));
    // After an exception the failure title is the last entry; no cancel follows that would take it
    // away.
    EXPECT_EQ(notifications,
        (QStringList {
            QStringLiteral("Background backup running..."), QStringLiteral("Background backup failed!") }));
    ASSERT_EQ(instanceLog.records().size(), 1);
    EXPECT_EQ(
        instanceLog.records()[0].message, QStringLiteral("Background service exception: no photo library"));
    EXPECT_EQ(instanceLog.records()[0].level, 900);
    EXPECT_TRUE(debug.contains(QStringLiteral("Background service exception: no photo library")));
    EXPECT_NE(LockPort::tryTake(lockPath), nullptr);
}

TEST_F(HandlerTest, WithoutTheLockNoPassRuns)
{
    // Held until the test ends, so the handler can only wait for its timeout.
    auto elsewhere = LockPort::tryTake(lockPath);
    ASSERT_NE(elsewhere, nullptr);
    LoggerCapture log(QStringLiteral("BackgroundService"));
    BackgroundChannelHandler handler(&state, hooks, clock);
    QFuture<bool> answer = handler.handleBackgroundChannelCall(QStringLiteral("backgroundFetch"));
    // The wait lasts 30 seconds on the fake clock: at 29 the answer must still be open, and one
    // more second ends it. Events are processed first so that an early answer would show.
    clock.advance(29s);
    QCoreApplication::processEvents();
    EXPECT_FALSE(answer.isFinished());
    clock.advance(1s);
    EXPECT_FALSE(awaitFuture(answer));
    EXPECT_EQ(passes, 0);
    EXPECT_TRUE(
        log.messages().contains(QStringLiteral("runBackgroundBackup failed to acquireLockWithTimeout")));
    EXPECT_TRUE(log.messages().contains(QStringLiteral("Receive port: null")));
    EXPECT_EQ(LockPort::tryTake(lockPath), nullptr) << "the other holder keeps it";
}

TEST_F(HandlerTest, SyncJobsAnswerTheirOutcome)
{
    LoggerCapture log(QStringLiteral("BackgroundService"));
    EXPECT_TRUE(call(QStringLiteral("runSyncJobs")));
    EXPECT_TRUE(log.messages().contains(QStringLiteral("Background service - runSyncJobs() - finish")));
    syncFails = true;
    EXPECT_FALSE(call(QStringLiteral("runSyncJobs")));
    EXPECT_TRUE(log.messages().contains(QStringLiteral("Failure in startSyncScheduleAll. Error: bad table")));
    EXPECT_EQ(syncRuns, 2);

    // Without a hook the call answers false. The count of two was checked before this, so it
    // covers one successful and one failed run.
    hooks.runDueSyncTasks = nullptr;
    EXPECT_FALSE(call(QStringLiteral("runSyncJobs"))) << "no sync feature is no success";
}

TEST_F(HandlerTest, SystemStopCancelsTheRunningBackupAndEveryLaterCall)
{
    holdPass = true;
    BackgroundChannelHandler handler(&state, hooks, clock);
    QFuture<bool> running = handler.handleBackgroundChannelCall(QStringLiteral("backgroundFetch"));
    // Waits until the pass has been entered, as passCancel is the handler's token only from then
    // on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pendingPass != nullptr; }, 2000));
    EXPECT_FALSE(passCancel.isCancelled());
    // The first stop answers true; the loop below expects false from a second one.
    EXPECT_TRUE(awaitFuture(handler.handleBackgroundChannelCall(QStringLiteral("systemStop"))));
    EXPECT_TRUE(state.cancelled());
    EXPECT_TRUE(passCancel.isCancelled());
    // Cancelling does not end the fake pass, so the test finishes it by hand. Only then can the
    // backup answer and give the lock back.
    pendingPass->addResult(false);
    pendingPass->finish();
    EXPECT_FALSE(awaitFuture(running));
    EXPECT_NE(LockPort::tryTake(lockPath), nullptr);

    for (const QString &method :
        kBackupMethods + QStringList { QStringLiteral("runSyncJobs"), QStringLiteral("systemStop") })
        EXPECT_FALSE(awaitFuture(handler.handleBackgroundChannelCall(method))) << method.toStdString();
    // Still the one held pass: the calls after the stop were refused before they reached a hook.
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(syncRuns, 0);
}

TEST_F(HandlerTest, UnknownMethodsAndMissingWorkAnswerFalse)
{
    DebugLineCapture debug;
    EXPECT_FALSE(call(QStringLiteral("backgroundSync")));
    EXPECT_TRUE(debug.contains(QStringLiteral("Unknown method backgroundSync")));

    // A profile is still set here, so the missing hook alone makes the answer false.
    hooks.runBackupPass = nullptr;
    EXPECT_FALSE(call(QStringLiteral("backgroundFetch")));
    state.setCurrentProfile(std::nullopt);
    EXPECT_FALSE(call(QStringLiteral("onAssetsChanged")));
    EXPECT_EQ(passes, 0);
}
