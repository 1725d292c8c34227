/*
 * Checks when the app lock comes up, what an entry does to it, and how its state survives a
 * restart. Tests write settings to the harness store, call restart() so the lock starts from them,
 * then show the lock, submit digits or advance the fake clock. Outcomes are read from the result
 * of submit(), the presenter and quit counters, the stored values and the log. The order matters:
 * a value has to be stored before the restart that should pick it up.
 */
#include "app_lock_fixture.h"

#include "core/applock/app_lock_pin_hash.h"
#include "core/settings/preferences_store.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace halvane;
using namespace halvane::test;

namespace {

const QString kPin = QStringLiteral("246810");

class AppLockTest : public ::testing::Test
{
protected:
    // The default argument is already hashed. PlainStoredPinIsReplacedByItsHash passes bare digits
    // instead, to reach the replacement of an unhashed value.
    void lockWithPin(const QString &stored = hashAppLockPin(kPin))
    {
        h.store(QStringLiteral("appLockEnabled"), QStringLiteral("true"));
        h.store(QStringLiteral("appLockPin"), stored);
        h.restart();
    }

    // GoogleTest builds a new fixture object for each test, so each one gets its own harness and
    // must store its own settings.
    AppLockHarness h;
};

// No unlock has been recorded yet, so notChecked is the one reason that is true in the logged
// line.
TEST_F(AppLockTest, FreshStartShowsTheLockAndLogsWhy)
{
    lockWithPin();
    // Has to exist before the check, because the line it looks for is written during
    // appLockScreen().
    InstanceLog log;
    h.lock->appLockScreen();
    EXPECT_EQ(h.presenter.presented, 1);
    EXPECT_TRUE(h.lock->lockScreenShown());
    EXPECT_EQ(h.lock->lockPromptText(), QStringLiteral("Please enter passcode"));
    EXPECT_EQ(h.lock->passcodeLength(), 6);
    EXPECT_TRUE(
        log.messages.contains(QStringLiteral("SHOW lock screen. notChecked: true, pausedTooLong: false, "
                                             "inactiveTooLong: false, mouseInactiveTooLong: false")));
    // A second check while it is up pushes no second screen.
    h.lock->appLockScreen();
    EXPECT_EQ(h.presenter.presented, 1);
}

// The first wrong entry saves a count of 1. The correct PIN removes the key altogether instead of
// writing 0.
TEST_F(AppLockTest, CorrectPinUnlocksAndClearsTheCount)
{
    lockWithPin();
    h.lock->appLockScreen();
    EXPECT_EQ(h.submit(QStringLiteral("111111")), PasscodeResult::wrong);
    EXPECT_EQ(h.backend->values().value(QStringLiteral("appLockFailedAttempts")), QStringLiteral("1"));
    EXPECT_EQ(h.submit(kPin), PasscodeResult::unlocked);
    EXPECT_FALSE(h.lock->lockScreenShown());
    EXPECT_EQ(h.presenter.dismissed, 1);
    // The unlock time comes from the harness clock, which stands still here, so an exact
    // comparison works.
    EXPECT_EQ(h.settings->lastUnlockCheckAt()->toMSecsSinceEpoch(), h.clock.nowMs());
    EXPECT_FALSE(h.backend->values().contains(QStringLiteral("appLockFailedAttempts")));
    EXPECT_FALSE(h.lock->shouldShowLockScreen());
}

// Entries one to three are answered with wrong; the fourth reaches the limit and asks for the
// quit.
TEST_F(AppLockTest, FourthWrongEntryEndsTheApplication)
{
    lockWithPin();
    h.lock->appLockScreen();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(h.submit(QStringLiteral("000000")), PasscodeResult::wrong);
    EXPECT_EQ(h.quits, 0);
    EXPECT_EQ(h.submit(QStringLiteral("000000")), PasscodeResult::retriesExceeded);
    EXPECT_EQ(h.lock->lockPromptText(), QStringLiteral("Max retries exceeded, app closing!"));
    EXPECT_EQ(h.quits, 1);
    // The harness counts the quit instead of ending the process, so the test can still see that
    // the lock stayed up.
    EXPECT_TRUE(h.lock->lockScreenShown());
}

// The count is kept in the store, so restarting does not buy new tries.
TEST_F(AppLockTest, WrongEntriesCountAcrossRestarts)
{
    lockWithPin();
    h.lock->appLockScreen();
    for (int i = 0; i < 3; ++i)
        h.submit(QStringLiteral("000000"));

    // Three wrong entries are on record here, so the first one after the restart is the fourth.
    h.restart();
    h.lock->appLockScreen();
    EXPECT_EQ(h.submit(QStringLiteral("000000")), PasscodeResult::retriesExceeded);
    EXPECT_EQ(h.quits, 1);

    // After the limit each start has one try left, not a fresh four.
    h.restart();
    h.lock->appLockScreen();
    EXPECT_EQ(h.submit(QStringLiteral("999999")), PasscodeResult::retriesExceeded);

    // Even with the limit already passed, the correct PIN is accepted as the one try of this
    // start.
    h.restart();
    h.lock->appLockScreen();
    EXPECT_EQ(h.submit(kPin), PasscodeResult::unlocked);
    // That unlock cleared the count, so the next wrong entry is number one again and gives wrong,
    // not retriesExceeded.
    h.restart();
    h.lock->appLockScreen();
    EXPECT_EQ(h.submit(QStringLiteral("000000")), PasscodeResult::wrong);
}

// The limit must hold even if the count cannot be saved, so the running lock has to keep counting
// by itself.
TEST_F(AppLockTest, WrongEntriesStillCountWhenTheStoreFails)
{
    lockWithPin();
    h.lock->appLockScreen();
    // Switched on after the lock is set up and shown, so the failures hit the counting and not the
    // setup.
    h.backend->setFailing(true);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(h.submit(QStringLiteral("000000")), PasscodeResult::wrong);
    EXPECT_EQ(h.submit(QStringLiteral("000000")), PasscodeResult::retriesExceeded);
    h.backend->setFailing(false);
}

// With biometrics enabled but no PIN stored, the keypad still asks for six digits. Even the exact
// fallback code gives pinNotEnabled and a toast, leaves the screen up and records no unlock time.
TEST_F(AppLockTest, FallbackCodeNeverUnlocks)
{
    h.store(QStringLiteral("appLockEnabled"), QStringLiteral("true"));
    h.store(QStringLiteral("appLockBiometricEnabled"), QStringLiteral("true"));
    h.restart();
    // Replaces the lock's own code with a known one, so that the test can submit an exact match.
    h.lock->setFallbackPasscode(QStringLiteral("482915"));
    h.lock->appLockScreen();
    EXPECT_EQ(h.lock->lockPromptText(), QStringLiteral("Please enter security PIN"));
    EXPECT_EQ(h.lock->passcodeLength(), 6);
    EXPECT_EQ(h.submit(QStringLiteral("482915")), PasscodeResult::pinNotEnabled);
    EXPECT_EQ(h.toasts, QStringList { QStringLiteral("PIN unlock not enabled") });
    EXPECT_TRUE(h.lock->lockScreenShown());
    EXPECT_EQ(h.presenter.dismissed, 0);
    EXPECT_FALSE(h.settings->lastUnlockCheckAt().has_value());
}

// No fallback code is set here, so this looks at the one the lock made itself. Its value is not
// predictable, which leaves the length and the digits to check.
TEST_F(AppLockTest, FallbackCodeIsSixRandomDigits)
{
    lockWithPin();
    const QString code = h.lock->fallbackPasscode();
    EXPECT_EQ(code.size(), 6);
    for (const QChar c : code)
        EXPECT_TRUE(c.isDigit());
}

// One row of the table: the first two fields decide which settings are stored, the third is what
// the scripted authenticator answers, and the last two are the expected title and whether the
// native prompt opens by itself.
struct PromptCase
{
    bool pin;
    bool biometricEnabled;
    bool biometricsAvailable;
    const char *prompt;
    bool promptStarts;
};

class AppLockPrompt : public ::testing::TestWithParam<PromptCase>
{
};

TEST_P(AppLockPrompt, TitleFollowsTheConfiguredMethods)
{
    const PromptCase &c = GetParam();
    AppLockHarness h;
    h.store(QStringLiteral("appLockEnabled"), QStringLiteral("true"));
    if (c.pin)
        h.store(QStringLiteral("appLockPin"), hashAppLockPin(kPin));
    // A method that is off gets no key at all, so these rows also cover a missing setting.
    if (c.biometricEnabled)
        h.store(QStringLiteral("appLockBiometricEnabled"), QStringLiteral("true"));
    auto auth = std::make_shared<ScriptedAuthenticator>();
    auth->biometrics = c.biometricsAvailable;
    h.restart(auth);
    h.lock->appLockScreen();
    EXPECT_EQ(h.lock->lockPromptText(), QString::fromLatin1(c.prompt));
    EXPECT_EQ(h.lock->useNative(), c.promptStarts);
    if (c.promptStarts) {
        // The prompt is opened from the event loop, not inside appLockScreen(), so it has to be
        // waited for.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !auth->reasons.isEmpty(); }, 2000));
        EXPECT_EQ(auth->reasons.first(), QStringLiteral("Use native lock screen"));
        // Ends the open request before the harness goes away; the short wait lets the answer be
        // delivered.
        auth->answer(false);
        QTest::qWait(10);
    } else {
        // A prompt that must not come can only be ruled out by giving it time to appear.
        QTest::qWait(100);
        EXPECT_TRUE(auth->reasons.isEmpty());
    }
    // Both availability questions are always asked.
    EXPECT_EQ(auth->questions, 2);
}

// The native prompt starts only in the first two rows, where biometrics are both enabled and
// available. With a PIN the title offers both ways, without one just the native screen. Enabled
// but unavailable falls back to digits, and available but not enabled counts for nothing.
INSTANTIATE_TEST_SUITE_P(Table, AppLockPrompt,
    ::testing::Values(PromptCase { true, true, true, "Enter passcode or use native lock screen", true },
        PromptCase { false, true, true, "Use native lock screen", true },
        PromptCase { true, true, false, "Please enter passcode", false },
        PromptCase { false, true, false, "Please enter security PIN", false },
        PromptCase { true, false, true, "Please enter passcode", false }));

TEST_F(AppLockTest, SecondNativePromptStopsTheFirst)
{
    h.store(QStringLiteral("appLockEnabled"), QStringLiteral("true"));
    h.store(QStringLiteral("appLockBiometricEnabled"), QStringLiteral("true"));
    auto auth = std::make_shared<ScriptedAuthenticator>();
    h.restart(auth);
    InstanceLog log;
    h.lock->appLockScreen();
    // The first request must really be open, or the second call would have nothing to stop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return auth->reasons.size() == 1; }, 2000));
    // Stops may have been counted before this point, so the test compares against a baseline.
    const int stopsBefore = auth->stops;
    h.lock->unlockWithNativeAuth();
    EXPECT_TRUE(log.messages.contains(QStringLiteral("Biometric auth was already in progress.")));
    EXPECT_EQ(auth->stops, stopsBefore + 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return auth->reasons.size() == 2; }, 2000));
    // Answers the second request. The lock then closes once, although two prompts were opened.
    auth->answer(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !h.lock->lockScreenShown(); }, 2000));
    EXPECT_TRUE(log.messages.contains(QStringLiteral("Success unlock. Pre")));
    EXPECT_TRUE(log.messages.contains(QStringLiteral("Success unlock. Post")));
    EXPECT_EQ(h.presenter.dismissed, 1);
}

// restart() gets no authenticator here. The lock must then report no biometrics, and the unlock
// future must finish with false instead of staying open.
TEST_F(AppLockTest, UnavailableNativeServiceReportsNoBiometrics)
{
    lockWithPin();
    EXPECT_FALSE(h.lock->biometricsAvailable());
    EXPECT_FALSE(awaitFuture(h.lock->nativeLockScreenUnlock()));
}

TEST(BiometricsAvailable, EitherAnswerIsEnoughAndBothAreAsked)
{
    // A device with its own sign-in but no biometrics still offers the system prompt.
    struct Device : UnavailableNativeAuthenticator
    {
        bool biometrics = false;
        bool supported = false;
        QStringList asked;
        bool canCheckBiometrics() override
        {
            asked << QStringLiteral("biometrics");
            return biometrics;
        }
        bool isDeviceSupported() override
        {
            asked << QStringLiteral("supported");
            return supported;
        }
    };
    // The full truth table of two flags: the expected value is true as soon as one of them is.
    for (const auto &[biometrics, supported, expected] : { std::tuple { false, false, false },
             std::tuple { true, false, true }, std::tuple { false, true, true }, std::tuple { true, true, true } }) {
        Device device;
        device.biometrics = biometrics;
        device.supported = supported;
        EXPECT_EQ(biometricsAvailable(device), expected) << biometrics << supported;
        // Checks order and completeness. A short-circuit such as a || b would ask just the first
        // question for true, false and fail here.
        EXPECT_EQ(device.asked, (QStringList { QStringLiteral("biometrics"), QStringLiteral("supported") }));
    }
}

// A PIN stored as bare digits is hashed after the start, and the same digits must go on working.
TEST_F(AppLockTest, PlainStoredPinIsReplacedByItsHash)
{
    lockWithPin(QStringLiteral("135790"));
    // The replacement happens in the background, so the store is polled for up to five seconds.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return h.backend->values()
                .value(QStringLiteral("appLockPin"))
                .startsWith(QStringLiteral("scrypt$"));
        },
        5000));
    EXPECT_FALSE(h.backend->values().value(QStringLiteral("appLockPin")).contains(QStringLiteral("135790")));
    h.lock->appLockScreen();
    EXPECT_EQ(h.submit(QStringLiteral("135790")), PasscodeResult::unlocked);

    h.restart();
    EXPECT_TRUE(isHashedAppLockPin(*h.settings->appLockPin()));
    h.lock->appLockScreen();
    // Differs from the PIN in the last digit alone, so a comparison that ignored the end would be
    // noticed.
    EXPECT_EQ(h.submit(QStringLiteral("135797")), PasscodeResult::wrong);
    EXPECT_EQ(h.submit(QStringLiteral("135790")), PasscodeResult::unlocked);
}

TEST_F(AppLockTest, PinSetInThePreferencesFallbackIsNeverStoredInTheClear)
{
    // Both settings are global to the process. Resetting them in a destructor keeps later tests
    // unaffected even when an ASSERT leaves this one early.
    struct FallbackGuard
    {
        ~FallbackGuard()
        {
            setUseSecureStorageFlag(std::nullopt);
            setSharedPreferences(nullptr);
        }
    } guard;
    const QString path = makeTempDir(QStringLiteral("prefs")) + QStringLiteral("/shared_preferences.json");
    setSharedPreferences(PreferencesStore::open(path));
    setUseSecureStorageFlag(false);
    // Comes after the switch to the preferences file, so that the settings start with it in place.
    h.restart();
    awaitFuture(h.settings->setAppLockPin(QStringLiteral("112233")));
    // The file is polled because its content may change later than the future finishes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return readFile(path).contains("scrypt$"); }, 5000));
    EXPECT_FALSE(readFile(path).contains("112233"));

    h.restart();
    // Without an unlock time the lock counts as not checked, so the next check brings it up.
    h.settings->setLastUnlockCheckAt(std::nullopt);
    h.lock->appLockScreen();
    ASSERT_TRUE(h.lock->lockScreenShown());
    EXPECT_EQ(h.submit(QStringLiteral("112233")), PasscodeResult::unlocked);
    // The guard runs at the end of the test body, before the harness member is destroyed. The lock
    // is let go first, while the preferences it uses are still set.
    h.lock.reset();
}

TEST_F(AppLockTest, ActionsWaitForTheUnlock)
{
    lockWithPin();
    QStringList ran;
    // Asking to run an action triggers the lock check itself; appLockScreen() is not called in
    // this test.
    h.lock->runWhenUnlocked([&] { ran << QStringLiteral("link"); });
    // The lock was due: it comes up instead of the action.
    EXPECT_TRUE(h.lock->lockScreenShown());
    h.lock->runWhenUnlocked([&] { ran << QStringLiteral("tap"); });
    EXPECT_TRUE(ran.isEmpty());
    // A wrong entry neither runs the waiting actions nor drops them: both run after the PIN, in
    // the order they were added.
    EXPECT_EQ(h.submit(QStringLiteral("000000")), PasscodeResult::wrong);
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_EQ(h.submit(kPin), PasscodeResult::unlocked);
    EXPECT_EQ(ran, (QStringList { QStringLiteral("link"), QStringLiteral("tap") }));
    h.lock->runWhenUnlocked([&] { ran << QStringLiteral("later"); });
    EXPECT_EQ(ran.last(), QStringLiteral("later"));
}

// Actions that were waiting must not run on the way out, when the wrong entries use up the limit.
TEST_F(AppLockTest, ActionsAreDroppedWhenTheLimitEndsTheApplication)
{
    lockWithPin();
    bool ran = false;
    h.lock->runWhenUnlocked([&] { ran = true; });
    for (int i = 0; i < AppLock::kAttemptLimit; ++i)
        h.submit(QStringLiteral("000000"));
    EXPECT_EQ(h.quits, 1);
    EXPECT_FALSE(ran);
}

// Nothing calls appLockScreen() after the unlock, so the second presentation can only come from
// the periodic check as the clock advances.
TEST_F(AppLockTest, PeriodicCheckLocksAfterIdleButNotWhileTheMouseMoves)
{
    lockWithPin();
    h.lock->appLockScreen();
    h.submit(kPin);
    ASSERT_FALSE(h.lock->lockScreenShown());
    h.lock->armPeriodicCheck();

    h.clock.advance(std::chrono::seconds(50));
    h.lock->noteMouseHover();
    // Now 105 s after the unlock but 55 s after the hover, so the recent mouse movement keeps the
    // lock away.
    h.clock.advance(std::chrono::seconds(55));
    EXPECT_FALSE(h.lock->lockScreenShown()) << "mouse moved 55 s ago";
    // The hover is now 105 s old, and the lock comes up.
    h.clock.advance(std::chrono::seconds(50));
    EXPECT_TRUE(h.lock->lockScreenShown());
    EXPECT_EQ(h.presenter.presented, 2);
}

TEST_F(AppLockTest, LeavingTheForegroundForTenSecondsLocks)
{
    lockWithPin();
    h.lock->appLockScreen();
    h.submit(kPin);
    h.lock->armPeriodicCheck();
    h.settings->setLeftForegroundAt(QDateTime::fromMSecsSinceEpoch(h.clock.nowMs()));
    // A fresh hover keeps mouse inactivity out of the result, so the time away is what decides.
    h.lock->noteMouseHover();
    h.clock.advance(std::chrono::milliseconds(9'900));
    EXPECT_FALSE(h.lock->shouldShowLockScreen());
    // Reaches exactly 10,000 ms, which already locks: the limit is inclusive. The periodic check
    // shows the screen without another call.
    h.clock.advance(std::chrono::milliseconds(100));
    EXPECT_TRUE(h.lock->lockScreenShown());
}

// Nothing is stored, so the lock is off: 1000 s of idling shows no screen, and an action runs at
// once.
TEST_F(AppLockTest, LockOffNeverShows)
{
    h.restart();
    h.lock->armPeriodicCheck();
    h.clock.advance(std::chrono::seconds(1000));
    EXPECT_EQ(h.presenter.presented, 0);
    bool ran = false;
    h.lock->runWhenUnlocked([&] { ran = true; });
    EXPECT_TRUE(ran);
}

} // namespace
