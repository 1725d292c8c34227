/*
 * Drives an observer of application state changes with a fake clock and counting hooks, so that
 * times and calls can be checked exactly without waiting. State changes go in directly, and their
 * effects are read from the settings, the debug lines and the counters. The last tests check how
 * Qt's states are translated and how a real window, through a binding, feeds the same observer.
 */
#include "core/startup/lifecycle_observer.h"

#include "core/settings/app_settings.h"
#include "core/ui/lifecycle_observer_binding.h"

#include "debug_line_capture.h"
#include "support/fake_clock.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;
using namespace std::chrono_literals;

namespace {

// Stands in for the rest of the application: the numbers count calls made by the observer, and the
// booleans are the answers it gets. The hooks capture this object's address, so it must stay in
// place for as long as they may be called.
struct Calls
{
    int appLockChecks = 0;
    int replicationRestarts = 0;
    int incomingFlags = 0;
    int keepScreenOn = 0;
    bool clipboardHasItems = false;
    bool syncRunning = false;
    bool transfersActive = false;

    LifecycleHooks hooks()
    {
        LifecycleHooks hooks;
        hooks.appLockCheck = [this] { ++appLockChecks; };
        hooks.restartReplication = [this] { ++replicationRestarts; };
        // The field is read when the hook runs, not when it is built, so a test can change the
        // answer after the observer has been constructed.
        hooks.clipboardHasLocalItems = [this] { return clipboardHasItems; };
        hooks.flagIncomingItemsPending = [this] { ++incomingFlags; };
        hooks.syncRunning = [this] { return syncRunning; };
        hooks.transfersActive = [this] { return transfersActive; };
        hooks.keepScreenOnDuringTransfers = [this] { ++keepScreenOn; };
        return hooks;
    }
};

class LifecycleObserverTest : public ::testing::Test
{
protected:
    FakeClock clock { 1'000'000 };
    AppSettings settings;
    Calls calls;
    // Declared last because it is built from the three members above. Members are destroyed in
    // reverse order, so the observer also goes before the clock and settings it refers to.
    LifecycleObserver observer { &settings, calls.hooks(), clock };
};

} // namespace

TEST_F(LifecycleObserverTest, EachChangeWritesItsStateLine)
{
    DebugLineCapture debug;
    for (auto state : { AppLifecycleState::inactive, AppLifecycleState::hidden, AppLifecycleState::paused,
             AppLifecycleState::resumed, AppLifecycleState::detached })
        observer.onAppLifecycleChange(state);
    EXPECT_EQ(debug.lines(),
        (QStringList { QStringLiteral("[APP STATE] inactive"), QStringLiteral("[APP STATE] hidden"),
            QStringLiteral("[APP STATE] paused"), QStringLiteral("[APP STATE] resumed"),
            QStringLiteral("[APP STATE] detached") }));
}

TEST_F(LifecycleObserverTest, TheFirstStepAwayIsStamped)
{
    observer.onAppLifecycleChange(AppLifecycleState::inactive);
    const auto firstStamp = settings.leftForegroundAt();
    ASSERT_TRUE(firstStamp);
    EXPECT_EQ(firstStamp->toMSecsSinceEpoch(), 1'000'000);
    clock.advance(3s);
    observer.onAppLifecycleChange(AppLifecycleState::hidden);
    clock.advance(3s);
    observer.onAppLifecycleChange(AppLifecycleState::paused);
    // Six seconds have passed through two more states, yet the stamp still shows the first one.
    // Restamping at each step would make the absence look shorter than it was.
    EXPECT_EQ(settings.leftForegroundAt(), firstStamp);
}

TEST_F(LifecycleObserverTest, AShortAbsenceIsForgottenALongOneIsKept)
{
    struct Case
    {
        std::chrono::milliseconds away;
        bool stampKept;
    };
    // The limit is inclusive: 9,900 ms away clears the stamp, while exactly 10 s keeps it.
    for (const Case &c : { Case { 9900ms, false }, Case { 10s, true }, Case { 60s, true } }) {
        // A stamp kept by the previous case would otherwise carry over and be measured in this
        // one.
        settings.setLeftForegroundAt(std::nullopt);
        observer.onAppLifecycleChange(AppLifecycleState::inactive);
        clock.advance(c.away);
        observer.onAppLifecycleChange(AppLifecycleState::resumed);
        EXPECT_EQ(settings.leftForegroundAt().has_value(), c.stampKept) << c.away.count();
    }
}

TEST_F(LifecycleObserverTest, ReturningRunsTheAppLockCheckAfterTheFrameAndRestartsReplication)
{
    observer.onAppLifecycleChange(AppLifecycleState::inactive);
    observer.onAppLifecycleChange(AppLifecycleState::resumed);
    EXPECT_EQ(calls.appLockChecks, 0) << "queued after the next frame";
    EXPECT_EQ(calls.replicationRestarts, 1);
    // Advancing by nothing runs the work that is already due, which here stands for the next
    // frame. The check must not run inside the state change itself.
    clock.advance(0ms);
    EXPECT_EQ(calls.appLockChecks, 1);
    EXPECT_EQ(calls.incomingFlags, 0) << "an empty clipboard is left alone";

    calls.clipboardHasItems = true;
    observer.onAppLifecycleChange(AppLifecycleState::hidden);
    observer.onAppLifecycleChange(AppLifecycleState::resumed);
    // The earlier return found no items and raised no flag, so the single call belongs to this
    // one.
    EXPECT_EQ(calls.incomingFlags, 1);
}

TEST_F(LifecycleObserverTest, BusyCheckKeepsTheScreenOnOnlyWhileSomethingRuns)
{
    observer.armBusyCheck();
    clock.advance(5s);
    EXPECT_EQ(calls.keepScreenOn, 0) << "no sync and no unfinished transfer";
    calls.transfersActive = true;
    clock.advance(5s);
    EXPECT_EQ(calls.keepScreenOn, 1);
    calls.transfersActive = false;
    calls.syncRunning = true;
    // Ten seconds hold two ticks of 5 s, which takes the count from 1 to 3. Either a running sync
    // or an active transfer is enough on its own.
    clock.advance(10s);
    EXPECT_EQ(calls.keepScreenOn, 3);

    observer.onAppLifecycleChange(AppLifecycleState::inactive);
    // Leaving the foreground disarms the check, so the following 20 s add nothing although
    // syncRunning is still true.
    EXPECT_FALSE(observer.busyCheckArmed());
    clock.advance(20s);
    EXPECT_EQ(calls.keepScreenOn, 3);

    observer.onAppLifecycleChange(AppLifecycleState::resumed);
    observer.armBusyCheck(); // a second arm replaces the first: one tick per 5 s
    clock.advance(5s);
    // One tick takes the count from 3 to 4; two timers running side by side would have made it 5.
    EXPECT_EQ(calls.keepScreenOn, 4);
}

TEST(LifecycleStates, QtStatesMapToOurs)
{
    // None of Qt's four application states gives detached.
    EXPECT_EQ(lifecycleStateFor(Qt::ApplicationActive), AppLifecycleState::resumed);
    EXPECT_EQ(lifecycleStateFor(Qt::ApplicationInactive), AppLifecycleState::inactive);
    EXPECT_EQ(lifecycleStateFor(Qt::ApplicationHidden), AppLifecycleState::hidden);
    EXPECT_EQ(lifecycleStateFor(Qt::ApplicationSuspended), AppLifecycleState::paused);
}

TEST(LifecycleBinding, HidingTheWindowCountsAsHiddenAndShowingTakesTheAppState)
{
    FakeClock clock;
    AppSettings settings;
    // The hooks are left at their defaults, so the observer has to get through the state changes
    // below with none of them set.
    LifecycleObserver observer(&settings, {}, clock);
    QWidget window;
    LifecycleObserverBinding binding(&observer, &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The expected state is taken from the running application, because whether a shown window
    // also becomes active depends on the platform the test runs on.
    const AppLifecycleState shown = lifecycleStateFor(QGuiApplication::applicationState());
    EXPECT_EQ(observer.state(), shown);

    window.hide();
    // A hidden window counts as hidden whatever state Qt reports for the application, and it
    // stamps the departure like any other step away.
    EXPECT_EQ(observer.state(), AppLifecycleState::hidden);
    EXPECT_TRUE(settings.leftForegroundAt());
    window.show();
    EXPECT_EQ(observer.state(), lifecycleStateFor(QGuiApplication::applicationState()));
}
