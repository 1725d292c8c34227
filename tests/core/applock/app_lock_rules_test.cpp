/*
 * Tests decideLockScreen as a pure function of timestamps. A table of ages is turned into absolute
 * times before one fixed "now", and each row states whether the lock screen is due; a separate
 * test looks at the reasons behind one decision. No clock or AppLock object is involved.
 */
#include "core/applock/app_lock.h"

#include <gtest/gtest.h>

#include <optional>

using namespace halvane;

namespace {

// A fixed time keeps the limits exact to the millisecond.
constexpr qint64 kNow = 1'700'000'000'000;

// Times are given as ages in milliseconds; an empty one means that the event never happened.
struct RuleCase
{
    const char *name;
    std::optional<bool> enabled;
    std::optional<qint64> sinceUnlockCheckMs; // none: never checked
    std::optional<qint64> sinceLeftForegroundMs;
    std::optional<qint64> sinceRouteChangeMs;
    std::optional<qint64> sinceMouseMoveMs;
    bool show;
};

// An age of 9'900 becomes kNow - 9'900, and an empty age stays empty instead of turning into "just
// now".
std::optional<qint64> ago(std::optional<qint64> ms)
{
    return ms ? std::optional<qint64>(kNow - *ms) : std::nullopt;
}

class LockRules : public ::testing::TestWithParam<RuleCase>
{
};

// The rows pin both limits as inclusive: 9.9 s away passes and 10 s locks, 99.9 s idle passes and
// 100 s locks. Inactivity needs navigation and mouse both idle, and once unlocked, a time never
// recorded counts as idle. With the lock off or never set, nothing locks.
TEST_P(LockRules, DecidesWhetherTheLockScreenIsDue)
{
    const RuleCase &c = GetParam();
    LockScreenInputs in;
    in.appLockEnabled = c.enabled;
    in.lastUnlockCheckAtMs = ago(c.sinceUnlockCheckMs);
    in.leftForegroundAtMs = ago(c.sinceLeftForegroundMs);
    in.lastRouteChangeAtMs = ago(c.sinceRouteChangeMs);
    in.lastMouseHoverAtMs = ago(c.sinceMouseMoveMs);
    in.nowMs = kNow;
    EXPECT_EQ(decideLockScreen(in).show, c.show) << c.name;
}

// "checked" = unlocked a moment ago; recent navigation unless the case is about inactivity.
INSTANTIATE_TEST_SUITE_P(Table, LockRules,
    ::testing::Values(RuleCase { "fresh start", true, std::nullopt, std::nullopt, 1'000, 1'000, true },
        RuleCase { "fresh start, lock off", false, std::nullopt, std::nullopt, 1'000, 1'000, false },
        RuleCase { "fresh start, lock never set", std::nullopt, std::nullopt, 10'000'000, std::nullopt,
            std::nullopt, false },
        RuleCase { "away 9.9 s", true, 20'000, 9'900, 20'000, 20'000, false },
        RuleCase { "away 10 s", true, 20'000, 10'000, 20'000, 20'000, true },
        RuleCase { "away 10 s, lock off", false, 20'000, 10'000, 200'000, 200'000, false },
        RuleCase { "idle 99.9 s, no mouse", true, 200'000, std::nullopt, 99'900, std::nullopt, false },
        RuleCase { "idle 100 s, no mouse", true, 200'000, std::nullopt, 100'000, 100'000, true },
        RuleCase { "idle 100 s, never navigated, no mouse", true, 200'000, std::nullopt, std::nullopt,
            std::nullopt, true },
        RuleCase { "idle 100 s, mouse moved 5 s ago", true, 200'000, std::nullopt, 100'000, 5'000, false },
        RuleCase {
            "idle 100 s, mouse moved 99.9 s ago", true, 200'000, std::nullopt, 100'000, 99'900, false },
        RuleCase {
            "mouse idle 100 s, navigated 5 s ago", true, 200'000, std::nullopt, 5'000, 100'000, false },
        RuleCase { "idle 1000 s, lock off", false, 2'000'000, std::nullopt, 1'000'000, 1'000'000, false }));

// Away for exactly 10 s and no navigation for exactly 100 s, but the mouse moved 1 ms ago. Each
// flag reports its own condition, so inactiveTooLong is true even though the recent mouse movement
// keeps inactivity from locking; show comes from the pause here.
TEST(LockRulesFlags, ReportEachReason)
{
    LockScreenInputs in;
    in.appLockEnabled = true;
    in.lastUnlockCheckAtMs = kNow - 1;
    in.leftForegroundAtMs = kNow - 10'000;
    in.lastRouteChangeAtMs = kNow - 100'000;
    in.lastMouseHoverAtMs = kNow - 1;
    in.nowMs = kNow;
    const LockScreenDecision d = decideLockScreen(in);
    EXPECT_TRUE(d.show);
    EXPECT_FALSE(d.notChecked);
    EXPECT_TRUE(d.pausedTooLong);
    EXPECT_TRUE(d.inactiveTooLong);
    EXPECT_FALSE(d.mouseInactiveTooLong);
}

} // namespace
