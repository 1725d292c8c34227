/*
 * Decides when the application must be locked, puts the lock screen up through the presenter, and
 * takes it down after a passcode or a native prompt passes. appLockScreen is the way in for the
 * periodic check and for runWhenUnlocked; it weighs times from the settings against those set by
 * noteRouteChange and noteMouseHover. Passcode checks and store writes run on worker threads with
 * copied values, and a check's verdict comes back to this object's thread before members change.
 * Both ways of unlocking call markAppUnlocked before closeLockScreen, because closing releases the
 * actions held in m_pending.
 */
#include "core/applock/app_lock.h"

#include "core/applock/app_lock_attempts.h"
#include "core/applock/app_lock_pin_hash.h"
#include "core/settings/app_settings.h"
#include "core/logging/logger.h"
#include "core/applock/native_authenticator.h"
#include "core/startup/startup_sequence.h"

#include <QDateTime>
#include <QDebug>
#include <QPromise>
#include <QRandomGenerator>
#include <QTimer>
#include <QtConcurrent>

#include <openssl/crypto.h>

namespace halvane {

namespace {

constexpr qint64 kPausedLimitMs = 10'000;
constexpr qint64 kInactiveLimitMs = 100'000;
constexpr std::chrono::milliseconds kCheckInterval(10'000);
const QString kAppLockPinKey = QStringLiteral("appLockPin");

Logger &instanceLogger()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// An unset and an invalid date both become nullopt, so a broken lastUnlockCheckAt reads as never
// checked.
std::optional<qint64> toMs(const std::optional<QDateTime> &at)
{
    if (!at || !at->isValid())
        return std::nullopt;
    return at->toMSecsSinceEpoch();
}

// Draws from the system's random source; bounded(10) gives 0 to 9, so a draw of 7 appends the
// character 7, and leading zeros stay in the text.
QString randomPasscode()
{
    QString code;
    for (int i = 0; i < 6; ++i)
        code += QChar(u'0' + QRandomGenerator::system()->bounded(10));
    return code;
}

// CRYPTO_memcmp takes one length for both arrays, so the size test must come first to keep it from
// reading past the shorter one.
bool sameText(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    return x.size() == y.size() && CRYPTO_memcmp(x.constData(), y.constData(), x.size()) == 0;
}

QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

struct Verdict
{
    PasscodeResult result = PasscodeResult::wrong;
    int failures = 0;
};

} // namespace

LockScreenDecision decideLockScreen(const LockScreenInputs &in)
{
    LockScreenDecision d;
    d.notChecked = !in.lastUnlockCheckAtMs.has_value();
    // A missing time means opposite things here: without a leftForeground time the application is
    // not away, so it is not paused too long, while a missing route change or hover time counts as
    // inactive.
    d.pausedTooLong = in.leftForegroundAtMs && in.nowMs - *in.leftForegroundAtMs >= kPausedLimitMs;
    d.inactiveTooLong = !in.lastRouteChangeAtMs || in.nowMs - *in.lastRouteChangeAtMs >= kInactiveLimitMs;
    d.mouseInactiveTooLong = !in.lastMouseHoverAtMs || in.nowMs - *in.lastMouseHoverAtMs >= kInactiveLimitMs;
    // Inactivity needs both signs. With now at 200,000, a route change at 90,000 is 110,000 old
    // and past the limit, but a hover at 150,000 is only 50,000 old, so inactivity does not make
    // the screen due. An unset appLockEnabled is not equal to true and counts as off.
    d.show = in.appLockEnabled == true
        && (d.notChecked || d.pausedTooLong || (d.inactiveTooLong && d.mouseInactiveTooLong));
    return d;
}

AppLock::AppLock(
    AppSettings *settings, std::shared_ptr<NativeAuthenticator> authenticator, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_authenticator(authenticator ? std::move(authenticator) : platformNativeAuthenticator())
    , m_clock(clock)
    , m_fallbackPasscode(randomPasscode())
{
    connect(m_settings, &AppSettings::changed, this, &AppLock::hashStoredPinIfPlain);
    hashStoredPinIfPlain();
}

// Only the store writes are waited for. A passcode check still running holds copies, and its
// continuation is bound to this object, so it is dropped once the object is gone.
AppLock::~AppLock()
{
    for (QFuture<void> &work : m_storeWork)
        work.waitForFinished();
}

void AppLock::setPresenter(LockScreenPresenter *presenter)
{
    m_presenter = presenter;
}

void AppLock::setQuitAction(std::function<void()> quit)
{
    m_quit = std::move(quit);
}

void AppLock::setWarningToast(std::function<void(const QString &)> toast)
{
    m_warningToast = std::move(toast);
}

LockScreenDecision AppLock::decision() const
{
    LockScreenInputs in;
    in.appLockEnabled = m_settings->appLockEnabled();
    in.lastUnlockCheckAtMs = toMs(m_settings->lastUnlockCheckAt());
    in.leftForegroundAtMs = toMs(m_settings->leftForegroundAt());
    in.lastRouteChangeAtMs = m_lastRouteChangeAtMs;
    in.lastMouseHoverAtMs = m_lastMouseHoverAtMs;
    in.nowMs = m_clock.nowMs();
    return decideLockScreen(in);
}

bool AppLock::shouldShowLockScreen()
{
    const LockScreenDecision d = decision();
    if (d.show) {
        const QString line = QStringLiteral("SHOW lock screen. notChecked: ") + boolText(d.notChecked)
            + QStringLiteral(", pausedTooLong: ") + boolText(d.pausedTooLong)
            + QStringLiteral(", inactiveTooLong: ") + boolText(d.inactiveTooLong)
            + QStringLiteral(", mouseInactiveTooLong: ") + boolText(d.mouseInactiveTooLong);
        writeConsoleLine(line);
        instanceLogger().info(line);
    }
    return d.show;
}

void AppLock::appLockScreen()
{
    // The sensitive settings load without notifying, possibly after this object was made.
    hashStoredPinIfPlain();
    // Without a screen to put it on (no window yet) the next check tries again.
    if (m_lockScreenShown || !m_presenter)
        return;
    if (!shouldShowLockScreen())
        return;

    // Set before presenting, so a check that arrives while the presenter is at work finds the
    // screen up and does not present it twice. A throwing presenter sets it back, so a later check
    // can try again.
    m_lockScreenShown = true;
    const bool hasPin = m_settings->appLockPin().has_value();
    m_useNative = biometricsAvailable() && m_settings->appLockBiometricEnabled() == true;
    if (m_useNative && hasPin)
        setLockPromptText(QStringLiteral("Enter passcode or use native lock screen"));
    else if (m_useNative)
        setLockPromptText(QStringLiteral("Use native lock screen"));
    else if (!hasPin)
        setLockPromptText(QStringLiteral("Please enter security PIN"));
    else
        setLockPromptText(QStringLiteral("Please enter passcode"));

    try {
        m_presenter->presentLockScreen();
    } catch (...) {
        m_lockScreenShown = false;
        throw;
    }
    Q_EMIT lockScreenShownChanged(true);
    if (m_useNative)
        unlockWithNativeAuth();
}

void AppLock::armPeriodicCheck()
{
    m_checkTimer = m_clock.startTimer(kCheckInterval, [this] {
        // A std::exception must not leave the callback, or the re-arming below would be skipped
        // and the checks would stop.
        try {
            appLockScreen();
        } catch (const std::exception &e) {
            qDebug().noquote() << QStringLiteral("Error: ") + QString::fromUtf8(e.what());
        }
        armPeriodicCheck();
    });
}

int AppLock::passcodeLength() const
{
    // A malformed hash gives length 0; six places are reported then, though no entry can match
    // such a hash.
    const auto pin = m_settings->appLockPin();
    if (!pin)
        return int(m_fallbackPasscode.size());
    const int length = appLockPinLength(*pin);
    return length > 0 ? length : 6;
}

QFuture<PasscodeResult> AppLock::submitPasscode(const QString &code)
{
    // Ignored without counting when no screen is up or an earlier entry is still being checked, so
    // a double press cannot use up two tries.
    if (!m_lockScreenShown || m_verifying)
        return QtFuture::makeReadyFuture(PasscodeResult::wrong);
    setVerifying(true);
    // Everything the worker needs is copied here first; it does not capture this, so it cannot
    // race with the members.
    const SecureSettingsStore secure = m_secure;
    const std::optional<QString> stored = m_settings->appLockPin();
    const QString fallback = m_fallbackPasscode;
    const int sessionFailures = m_sessionFailures;

    return QtConcurrent::run([secure, stored, fallback, code, sessionFailures] {
        Verdict verdict;
        // The fallback is compared only when no PIN is stored. A match costs no try, and the count
        // passes through unchanged.
        if (!stored && sameText(code, fallback)) {
            verdict.result = PasscodeResult::pinNotEnabled;
            verdict.failures = sessionFailures;
            return verdict;
        }
        if (stored && verifyAppLockPin(code, *stored)) {
            try {
                writeFailedUnlockAttempts(secure, 0);
            } catch (const std::exception &) {
                // The store logged it; the unlock stands.
            }
            verdict.result = PasscodeResult::unlocked;
            return verdict;
        }
        // The count of this run is the floor, so a store that fails cannot reset it.
        int failures = sessionFailures + 1;
        try {
            // The higher count wins. With 0 failures in this run and 3 in the store, max(1, 4)
            // gives 4, which reaches kAttemptLimit. With 2 in this run and a store that throws,
            // the count is 3 and the entry is just wrong.
            failures = std::max(failures, readFailedUnlockAttempts(secure) + 1);
            writeFailedUnlockAttempts(secure, failures);
        } catch (const std::exception &) {
            // The store logged the key; this run's count still applies.
        }
        verdict.failures = failures;
        verdict.result = failures >= kAttemptLimit ? PasscodeResult::retriesExceeded : PasscodeResult::wrong;
        return verdict;
    }).then(this, [this](QFuture<Verdict> done) {
        // Cleared before the result is applied, so that whatever reacts to the result can submit
        // again.
        setVerifying(false);
        PasscodeResult result = PasscodeResult::wrong;
        try {
            // result() rethrows what the worker threw; the session count then stays as it was and
            // the entry is treated as wrong.
            const Verdict verdict = done.result();
            m_sessionFailures = verdict.result == PasscodeResult::unlocked ? 0 : verdict.failures;
            result = verdict.result;
        } catch (...) {
            instanceLogger().warning(
                QStringLiteral("Failed to check passcode. ") + errorText(std::current_exception()));
        }
        applyPasscodeResult(result);
        return result;
    });
}

void AppLock::applyPasscodeResult(PasscodeResult result)
{
    switch (result) {
    case PasscodeResult::unlocked:
        markAppUnlocked();
        closeLockScreen();
        break;
    case PasscodeResult::pinNotEnabled:
        if (m_warningToast)
            m_warningToast(QStringLiteral("PIN unlock not enabled"));
        break;
    case PasscodeResult::retriesExceeded:
        setLockPromptText(QStringLiteral("Max retries exceeded, app closing!"));
        // Held actions are dropped, not run: they were waiting for an unlock that did not come.
        m_pending.clear();
        if (m_quit)
            m_quit();
        break;
    case PasscodeResult::wrong:
        Q_EMIT passcodeRejected();
        break;
    }
}

void AppLock::unlockWithNativeAuth()
{
    // A running prompt does not end the call: nativeLockScreenUnlock asks it to stop and then
    // starts a new one.
    if (m_nativeAuthInProgress)
        instanceLogger().info(QStringLiteral("Biometric auth was already in progress."));
    m_nativeAuthInProgress = true;
    nativeLockScreenUnlock().then(this, [this](QFuture<bool> done) {
        try {
            // result() may only be asked of a future that has one, so a cancelled prompt is sorted
            // out first and leaves the screen up.
            if (!done.isCanceled() && done.result()) {
                instanceLogger().info(QStringLiteral("Success unlock. Pre"));
                markAppUnlocked();
                resetFailedAttempts();
                closeLockScreen();
                instanceLogger().info(QStringLiteral("Success unlock. Post"));
            }
        } catch (...) {
            instanceLogger().warning(
                QStringLiteral("Failed to unlock. ") + errorText(std::current_exception()));
        }
        m_nativeAuthInProgress = false;
    });
}

QFuture<bool> AppLock::nativeLockScreenUnlock()
{
    try {
        m_authenticator->stopAuthentication();
    } catch (...) {
        instanceLogger().info(QStringLiteral("Failed to stop auth. ") + errorText(std::current_exception()));
    }
    // Shared because the timer callback and the answer's continuation both need the promise after
    // this function has returned. Should this object go first, the promise is destroyed
    // unfinished, which cancels the future.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QTimer::singleShot(50, this, [this, promise] {
        const auto finish = [promise](QFuture<bool> answer) {
            try {
                promise->addResult(!answer.isCanceled() && answer.result());
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        };
        try {
            m_authenticator->authenticate(QStringLiteral("Use native lock screen"), false).then(this, finish);
        } catch (...) {
            promise->setException(std::current_exception());
            promise->finish();
        }
    });
    return promise->future();
}

bool AppLock::biometricsAvailable()
{
    return halvane::biometricsAvailable(*m_authenticator);
}

void AppLock::markAppUnlocked()
{
    m_settings->setLastUnlockCheckAt(QDateTime::fromMSecsSinceEpoch(m_clock.nowMs()));
    // Cleared because an old time would keep pausedTooLong true and bring the lock screen back at
    // the next check.
    m_settings->setLeftForegroundAt(std::nullopt);
}

void AppLock::closeLockScreen()
{
    if (!m_lockScreenShown)
        return;
    m_lockScreenShown = false;
    if (m_presenter)
        m_presenter->dismissLockScreen();
    // Closing counts as navigation. Without a fresh time the inactivity rule could lock again at
    // once, and it must be set before the pending actions run, since they may ask for the decision
    // again.
    noteRouteChange();
    Q_EMIT lockScreenShownChanged(false);
    runPendingActions();
}

void AppLock::noteRouteChange()
{
    m_lastRouteChangeAtMs = m_clock.nowMs();
}

void AppLock::noteMouseHover()
{
    m_lastMouseHoverAtMs = m_clock.nowMs();
}

void AppLock::runWhenUnlocked(std::function<void()> action)
{
    // Asks decision() instead of shouldShowLockScreen, because appLockScreen logs the reasons
    // itself. The action is queued first, so if presenting throws it stays in m_pending until a
    // later unlock.
    if (!m_lockScreenShown && m_presenter && decision().show) {
        m_pending.push_back(std::move(action));
        try {
            appLockScreen();
        } catch (...) {
            instanceLogger().warning(
                QStringLiteral("Failed to show lock screen. ") + errorText(std::current_exception()));
        }
        return;
    }
    if (m_lockScreenShown) {
        m_pending.push_back(std::move(action));
        return;
    }
    action();
}

void AppLock::runPendingActions()
{
    // Moved out before running, so an action that queues another one appends to a fresh list and
    // does not disturb the loop.
    auto pending = std::move(m_pending);
    m_pending.clear();
    for (auto &action : pending)
        action();
}

void AppLock::setLockPromptText(const QString &text)
{
    if (text == m_lockPromptText)
        return;
    m_lockPromptText = text;
    Q_EMIT lockPromptTextChanged(text);
}

void AppLock::setVerifying(bool verifying)
{
    if (verifying == m_verifying)
        return;
    m_verifying = verifying;
    Q_EMIT verifyingChanged(verifying);
}

void AppLock::resetFailedAttempts()
{
    m_sessionFailures = 0;
    const SecureSettingsStore secure = m_secure;
    // Finished jobs are dropped so that the list does not grow with every unlock.
    m_storeWork.removeIf([](const QFuture<void> &work) { return work.isFinished(); });
    m_storeWork << QtConcurrent::run([secure] {
        try {
            writeFailedUnlockAttempts(secure, 0);
        } catch (const std::exception &) {
            // The store logged the key; the next wrong entry counts from the stored value.
        }
    });
}

// A PIN written in the clear (by the settings screen) is replaced by its hash in the store.
void AppLock::hashStoredPinIfPlain()
{
    const std::optional<QString> pin = m_settings->appLockPin();
    // Each plain PIN is taken up once: this runs on every settings change and every check, and
    // m_settings can still give the plain text while the job is running.
    if (!pin || isHashedAppLockPin(*pin) || pin == m_plainPinSeen)
        return;
    m_plainPinSeen = pin;
    const SecureSettingsStore secure = m_secure;
    m_storeWork.removeIf([](const QFuture<void> &work) { return work.isFinished(); });
    m_storeWork << QtConcurrent::run([secure, plain = *pin] {
        try {
            const QString hashed = hashAppLockPin(plain);
            // Only when the PIN has not changed meanwhile.
            if (secure.readSecureValue(kAppLockPinKey) == plain)
                secure.writeSecureValue(kAppLockPinKey, hashed);
        } catch (const std::exception &e) {
            instanceLogger().warning(
                QStringLiteral("Failed to protect the stored PIN. ") + QString::fromUtf8(e.what()));
        }
    });
}

} // namespace halvane
