/*
 * Drives a throttler through a fake clock, so the tests can state to the millisecond when an
 * action runs. A call more than one interval after the last run goes at once. An earlier call
 * waits a full interval from its own time, and a newer call takes its place. The last test repeats
 * this on real timers and so sets only loose time limits.
 */
#include "core/util/throttler.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include <vector>

using namespace halvane;
using namespace std::chrono_literals;

namespace {

// Records the fake time of every run.
struct Runs
{
    test::FakeClock &clock;
    std::vector<qint64> at;
    std::function<void()> action()
    {
        // The lambda holds the address of this object, so a Runs must stay in place while a run
        // can still fire.
        return [this] { at.push_back(clock.nowMs()); };
    }
};

} // namespace

TEST(Throttler, NewThrottlerCountsItsCreationAsLastRun)
{
    test::FakeClock clock(1'000'000);
    Throttler throttler(2s, clock);
    Runs runs { clock, {} };
    // Creation at 1'000'000 counts as the last run, so this call is due at 1'000'000 + 2'000 =
    // 1'002'000.
    throttler.run(runs.action());
    EXPECT_TRUE(runs.at.empty());
    clock.advance(1999ms);
    EXPECT_TRUE(runs.at.empty());
    clock.advance(1ms);
    EXPECT_EQ(runs.at, (std::vector<qint64> { 1'002'000 }));
    EXPECT_FALSE(throttler.hasPendingRun());
}

TEST(Throttler, BurstGivesOneTrailingRunThatCountsTheLastCall)
{
    test::FakeClock clock(0);
    Throttler throttler(350ms, clock);
    clock.advanceTo(10'000); // the last run lies far back
    Runs runs { clock, {} };

    throttler.run(runs.action()); // 10'000 + 0: at once
    EXPECT_EQ(runs.at, (std::vector<qint64> { 10'000 }));
    clock.advanceTo(10'100);
    throttler.run(runs.action());
    clock.advanceTo(10'300);
    throttler.run(runs.action()); // replaces the pending run of 10'100
    EXPECT_EQ(clock.pendingTimers(), 1u);

    clock.advanceTo(10'649);
    EXPECT_EQ(runs.at.size(), 1u);
    clock.advanceTo(10'650);
    EXPECT_EQ(runs.at, (std::vector<qint64> { 10'000, 10'650 }));
    // The trailing run took 10'300 as its last run, not the time it fired.
    EXPECT_EQ(throttler.lastRunMs(), 10'300);
    // 10'651 - 10'300 = 351 is more than the interval, so the call runs at once. Counted from the
    // firing at 10'650 it would have to wait.
    clock.advanceTo(10'651);
    throttler.run(runs.action());
    EXPECT_EQ(runs.at, (std::vector<qint64> { 10'000, 10'650, 10'651 }));
}

TEST(Throttler, ExactlyOneIntervalLaterStillWaits)
{
    test::FakeClock clock(0);
    Throttler throttler(350ms, clock);
    Runs runs { clock, {} };
    clock.advanceTo(350);
    // The gap of 350 equals the interval and only a longer one runs at once, so the run comes at
    // 350 + 350 = 700.
    throttler.run(runs.action());
    EXPECT_TRUE(runs.at.empty());
    clock.advanceTo(700);
    EXPECT_EQ(runs.at, (std::vector<qint64> { 700 }));
}

TEST(Throttler, ImmediateRunDropsThePendingOne)
{
    test::FakeClock clock(0);
    Throttler throttler(350ms, clock);
    clock.advanceTo(1'000);
    Runs runs { clock, {} };
    throttler.run(runs.action()); // at once, last run 1'000
    clock.advanceTo(1'100);
    throttler.run(runs.action()); // pending, due 1'450
    clock.advanceTo(1'360);
    throttler.run(runs.action()); // 360 ms passed: at once, and the pending run goes
    clock.advanceTo(5'000);
    EXPECT_EQ(runs.at, (std::vector<qint64> { 1'000, 1'360 }));
}

TEST(Throttler, ActionMayCallTheThrottlerAgain)
{
    test::FakeClock clock(0);
    Throttler throttler(100ms, clock);
    int count = 0;
    std::function<void()> again = [&] {
        if (++count < 3)
            throttler.run(again);
    };
    throttler.run(again);
    clock.advanceTo(1'000);
    EXPECT_EQ(count, 3);
}

// The same rules on the system clock with real Qt timers, briefly.
TEST(Throttler, SystemClockFiresTheTrailingRunOnce)
{
    Throttler throttler(50ms);
    int count = 0;
    QElapsedTimer elapsed;
    elapsed.start();
    throttler.run([&] { ++count; });
    throttler.run([&] { count += 10; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return count != 0; }, 2000));
    EXPECT_EQ(count, 10);
    // 45 instead of 50 leaves room for a timer that fires slightly early.
    EXPECT_GE(elapsed.elapsed(), 45);
    // 80 ms is longer than another interval, so a second firing would show in the count.
    QTest::qWait(80);
    EXPECT_EQ(count, 10);
    EXPECT_FALSE(throttler.hasPendingRun());
}
