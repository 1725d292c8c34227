#include "core/startup/delayed_jobs.h"

#include "core/logging/crash_reporter.h"

#include "debug_line_capture.h"
#include "support/fake_clock.h"

#include <QCoreApplication>
#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace halvane;
using namespace halvane::test;
using namespace std::chrono_literals;

namespace {

// Keeps the texts that reach the crash-report client, and sends none.
class CrashEvents
{
public:
    CrashEvents()
    {
        CrashReporter::Options options = CrashReporter::defaultOptions();
        options.beforeSend
            = [this](const CrashReporter::Event &event) -> std::optional<CrashReporter::Event> {
            texts.push_back(event.text);
            return std::nullopt;
        };
        CrashReporter::configure(options);
    }
    ~CrashEvents() { CrashReporter::configure(CrashReporter::defaultOptions()); }

    std::vector<QString> texts;
};

struct Times
{
    FakeClock &clock;
    std::vector<qint64> at;
    void mark() { at.push_back(clock.nowMs()); }
};

} // namespace

TEST(DelayedJobs, StartupJobsRunOnTheirSchedule)
{
    FakeClock clock;
    DelayedJobs jobs(clock);
    Times mounts { clock, {} }, rewraps { clock, {} }, syncs { clock, {} };

    jobs.armMountAutoStart([&] {
        mounts.mark();
        return QtFuture::makeReadyFuture();
    });
    jobs.setShareKeyRewrapJob([&] { rewraps.mark(); });
    jobs.armShareKeyRewrap();
    jobs.armSyncStart([&] { syncs.mark(); });
    EXPECT_EQ(jobs.pendingJobs(), 3);

    clock.advanceTo(1999);
    EXPECT_TRUE(mounts.at.empty());
    clock.advanceTo(4999);
    EXPECT_EQ(mounts.at, std::vector<qint64> { 2000 });
    EXPECT_TRUE(syncs.at.empty());
    clock.advanceTo(5000);
    EXPECT_EQ(syncs.at, std::vector<qint64> { 5000 });
    // The re-wrap is handed to a new 2 s throttler at 5 s, which counts its creation as a run.
    EXPECT_TRUE(rewraps.at.empty());
    clock.advanceTo(6999);
    EXPECT_TRUE(rewraps.at.empty());
    clock.advanceTo(7000);
    EXPECT_EQ(rewraps.at, std::vector<qint64> { 7000 });
    EXPECT_EQ(jobs.pendingJobs(), 0);
}

TEST(DelayedJobs, ShareKeyRewrapBurstsCollapseIntoOneTrailingRun)
{
    FakeClock clock;
    DelayedJobs jobs(clock);
    Times rewraps { clock, {} };
    jobs.setShareKeyRewrapJob([&] { rewraps.mark(); });
    jobs.armShareKeyRewrap();
    clock.advanceTo(7000);
    ASSERT_EQ(rewraps.at.size(), 1u);

    // Upload completions and the share list call in quick succession. The trailing run of 7 s
    // counts its scheduling call (5 s) as the last run, so 7.5 s runs at once; the two calls after
    // it collapse into one run 2 s after the last of them.
    clock.advanceTo(7500);
    jobs.scheduleShareKeyRewrap();
    clock.advanceTo(7600);
    jobs.scheduleShareKeyRewrap();
    clock.advanceTo(8000);
    jobs.scheduleShareKeyRewrap();
    clock.advanceTo(20'000);
    EXPECT_EQ(rewraps.at, (std::vector<qint64> { 7000, 7500, 10'000 }));
}

TEST(DelayedJobs, FailedMountEndsOnlyItsJob)
{
    CrashEvents crashes;
    FakeClock clock;
    DelayedJobs jobs(clock);
    int syncs = 0;
    jobs.armMountAutoStart([]() -> QFuture<void> { throw std::runtime_error("No current profile"); });
    jobs.armSyncStart([&] { ++syncs; });
    clock.advanceTo(6000);
    EXPECT_EQ(syncs, 1);
    ASSERT_EQ(crashes.texts.size(), 1u);
    EXPECT_EQ(crashes.texts[0], QStringLiteral("Unhandled error in mount auto-start: No current profile"));
}

TEST(DelayedJobs, AppLockCheckWaitsForTheRootAndFollowsTheEndOfTheLastCheck)
{
    FakeClock clock;
    DelayedJobs jobs(clock);
    bool rootReady = false;
    std::vector<qint64> started;
    std::shared_ptr<QPromise<void>> running;
    jobs.armAppLockCheck([&] { return rootReady; },
        [&] {
            started.push_back(clock.nowMs());
            running = std::make_shared<QPromise<void>>();
            running->start();
            return running->future();
        });

    clock.advanceTo(10'120);
    EXPECT_TRUE(started.empty()) << "no root screen yet";
    rootReady = true;
    clock.advanceTo(10'150); // polled every 50 ms from 10 s on
    EXPECT_EQ(started, std::vector<qint64> { 10'150 });

    // A check that takes 15 s: nothing overlaps it, and the next one comes 10 s after its end.
    clock.advanceTo(25'150);
    EXPECT_EQ(started.size(), 1u);
    running->finish();
    QCoreApplication::processEvents();
    clock.advanceTo(35'149);
    EXPECT_EQ(started.size(), 1u);
    clock.advanceTo(35'150);
    EXPECT_EQ(started, (std::vector<qint64> { 10'150, 35'150 }));
}

TEST(DelayedJobs, FailingAppLockCheckIsWrittenAndArmedAgain)
{
    CrashEvents crashes;
    DebugLineCapture debug;
    FakeClock clock;
    DelayedJobs jobs(clock);
    int checks = 0;
    jobs.armAppLockCheck([] { return true; },
        [&]() -> QFuture<void> {
            ++checks;
            throw std::runtime_error("presenter gone");
        });
    clock.advanceTo(30'000);
    EXPECT_EQ(checks, 3);
    EXPECT_EQ(debug.count(QStringLiteral("Error: presenter gone")), 3);
    EXPECT_EQ(crashes.texts.size(), 3u);

    jobs.cancelAppLockCheck();
    clock.advanceTo(60'000);
    EXPECT_EQ(checks, 3);
    EXPECT_EQ(jobs.pendingJobs(), 0);
}
