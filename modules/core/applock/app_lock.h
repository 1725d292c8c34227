#pragma once

#include "core/util/clock.h"
#include "core/settings/secure_settings_store.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace halvane {

class AppSettings;
class NativeAuthenticator;

// What decides whether the lock screen is due; times in milliseconds since the epoch.
struct LockScreenInputs
{
    std::optional<bool> appLockEnabled;
    std::optional<qint64> lastUnlockCheckAtMs;
    std::optional<qint64> leftForegroundAtMs;
    std::optional<qint64> lastRouteChangeAtMs;
    std::optional<qint64> lastMouseHoverAtMs;
    qint64 nowMs = 0;
};

struct LockScreenDecision
{
    bool show = false;
    bool notChecked = false;
    bool pausedTooLong = false;
    bool inactiveTooLong = false;
    bool mouseInactiveTooLong = false;
};

// Due at start (never checked), after 10 s away from the foreground, or after 100 s without
// navigation and without mouse movement; never when the lock is off.
LockScreenDecision decideLockScreen(const LockScreenInputs &inputs);

// The screen side of the lock: puts the passcode screen over the application and takes it away.
class LockScreenPresenter
{
public:
    virtual ~LockScreenPresenter() = default;
    virtual void presentLockScreen() = 0;
    virtual void dismissLockScreen() = 0;
};

enum class PasscodeResult { unlocked, wrong, pinNotEnabled, retriesExceeded };

// The app lock of the UI instance: when to lock, the passcode check with its wrong-entry limit,
// the operating system's prompt, and the actions (deep links, notification taps) held back while
// the application is locked. Lives on the UI thread.
class AppLock : public QObject
{
    Q_OBJECT

public:
    static constexpr int kAttemptLimit = 4;

    AppLock(AppSettings *settings, std::shared_ptr<NativeAuthenticator> authenticator,
        Clock &clock = systemClock(), QObject *parent = nullptr);
    ~AppLock() override;

    void setPresenter(LockScreenPresenter *presenter);
    // The tray's quit; run when the wrong-entry limit is reached.
    void setQuitAction(std::function<void()> quit);
    void setWarningToast(std::function<void(const QString &)> toast);

    // Expected by the passcode screen when no PIN is stored; never unlocks.
    QString fallbackPasscode() const { return m_fallbackPasscode; }
    void setFallbackPasscode(const QString &code) { m_fallbackPasscode = code; }

    // Logs the reasons when due.
    bool shouldShowLockScreen();
    // Shows the lock screen when it is due and not up yet.
    void appLockScreen();
    // Checks every 10 s after the previous check, for the life of this object.
    void armPeriodicCheck();

    // Checks an entry off the UI thread; on the limit the prompt changes and the quit action runs.
    QFuture<PasscodeResult> submitPasscode(const QString &code);
    void unlockWithNativeAuth();
    QFuture<bool> nativeLockScreenUnlock();
    bool biometricsAvailable();
    void markAppUnlocked();
    void closeLockScreen();

    bool lockScreenShown() const { return m_lockScreenShown; }
    bool nativeAuthInProgress() const { return m_nativeAuthInProgress; }
    bool verifying() const { return m_verifying; }
    QString lockPromptText() const { return m_lockPromptText; }
    // Whether the lock screen offers the operating system's prompt.
    bool useNative() const { return m_useNative; }
    // Digit places of the expected passcode.
    int passcodeLength() const;

    void noteRouteChange();
    void noteMouseHover();
    std::optional<qint64> lastRouteChangeAtMs() const { return m_lastRouteChangeAtMs; }
    std::optional<qint64> lastMouseHoverAtMs() const { return m_lastMouseHoverAtMs; }

    // Runs the action now, or after the unlock when the application is locked or the lock is due
    // (then the lock screen is brought up first).
    void runWhenUnlocked(std::function<void()> action);

Q_SIGNALS:
    void lockPromptTextChanged(const QString &text);
    void lockScreenShownChanged(bool shown);
    void verifyingChanged(bool verifying);
    void passcodeRejected();

private:
    LockScreenDecision decision() const;
    void setLockPromptText(const QString &text);
    void setVerifying(bool verifying);
    void applyPasscodeResult(PasscodeResult result);
    void resetFailedAttempts();
    void hashStoredPinIfPlain();
    void runPendingActions();

    AppSettings *m_settings;
    std::shared_ptr<NativeAuthenticator> m_authenticator;
    Clock &m_clock;
    SecureSettingsStore m_secure;
    LockScreenPresenter *m_presenter = nullptr;
    std::function<void()> m_quit;
    std::function<void(const QString &)> m_warningToast;
    QString m_fallbackPasscode;

    bool m_lockScreenShown = false;
    bool m_nativeAuthInProgress = false;
    bool m_verifying = false;
    bool m_useNative = false;
    int m_sessionFailures = 0;
    QString m_lockPromptText;
    std::optional<qint64> m_lastRouteChangeAtMs;
    std::optional<qint64> m_lastMouseHoverAtMs;
    std::optional<QString> m_plainPinSeen;
    std::unique_ptr<ClockTimer> m_checkTimer;
    std::vector<std::function<void()>> m_pending;
    // Writes to the store still running; finished before the object goes.
    QList<QFuture<void>> m_storeWork;
};

} // namespace halvane
