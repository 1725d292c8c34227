/*
 * Turns application and window changes into one lifecycle state and acts when that state differs
 * from the last. Leaving the foreground stamps the time in the settings. Coming back drops the
 * stamp of a short absence, queues the app-lock check, runs the other hooks in turn and restarts
 * the busy timer. The order matters: the stamp is settled before the app-lock hook can run.
 */
#include "core/startup/lifecycle_observer.h"

#include "core/settings/app_settings.h"
#include "core/logging/logger.h"
#include "core/startup/startup_sequence.h"

#include <QDateTime>
#include <QDebug>

namespace halvane {

namespace {

// A failing feature behind a hook must not stop the rest of the return to the foreground.
void runGuarded(const char *what, const std::function<void()> &hook)
{
    // An unset hook is skipped without a log line.
    if (!hook)
        return;
    try {
        hook();
    } catch (...) {
        Logger::get(QString::fromLatin1(kInstanceLoggerName))
            .warning(
                QStringLiteral("Lifecycle: %1 failed. ").arg(QLatin1String(what)) + currentExceptionText());
    }
}

} // namespace

QString lifecycleStateName(AppLifecycleState state)
{
    switch (state) {
    case AppLifecycleState::detached:
        return QStringLiteral("detached");
    case AppLifecycleState::resumed:
        return QStringLiteral("resumed");
    case AppLifecycleState::inactive:
        return QStringLiteral("inactive");
    case AppLifecycleState::hidden:
        return QStringLiteral("hidden");
    case AppLifecycleState::paused:
        return QStringLiteral("paused");
    }
    return QStringLiteral("detached");
}

AppLifecycleState lifecycleStateFor(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        return AppLifecycleState::resumed;
    case Qt::ApplicationInactive:
        return AppLifecycleState::inactive;
    case Qt::ApplicationHidden:
        return AppLifecycleState::hidden;
    case Qt::ApplicationSuspended:
        return AppLifecycleState::paused;
    }
    // A value outside the enumerators counts as inactive, so it is handled as a departure and not
    // as a return.
    return AppLifecycleState::inactive;
}

LifecycleObserver::LifecycleObserver(
    AppSettings *settings, LifecycleHooks hooks, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_hooks(std::move(hooks))
    , m_clock(clock)
{ }

LifecycleObserver::~LifecycleObserver() = default;

void LifecycleObserver::onApplicationStateChanged(Qt::ApplicationState state)
{
    onAppLifecycleChange(lifecycleStateFor(state));
}

void LifecycleObserver::onWindowVisibilityChanged(bool visible, Qt::ApplicationState applicationState)
{
    // The application can be active while its window is hidden, so a hidden window overrides its
    // state. If the application reports the same state as well, onAppLifecycleChange drops the
    // second report.
    onAppLifecycleChange(visible ? lifecycleStateFor(applicationState) : AppLifecycleState::hidden);
}

void LifecycleObserver::onAppLifecycleChange(AppLifecycleState state)
{
    // m_state starts empty, so the first report passes whatever it is; a first resumed runs the
    // return steps too.
    if (m_state == state)
        return;
    m_state = state;
    qDebug().noquote() << QStringLiteral("[APP STATE] ") + lifecycleStateName(state);

    if (state == AppLifecycleState::inactive)
        cancelBusyCheck();
    if (state != AppLifecycleState::resumed) {
        // The first step away is the one that counts.
        if (m_settings && !m_settings->leftForegroundAt())
            m_settings->setLeftForegroundAt(QDateTime::fromMSecsSinceEpoch(m_clock.nowMs()));
        return;
    }
    returnToForeground();
}

void LifecycleObserver::returnToForeground()
{
    if (m_settings) {
        // Left at 100000 ms, a return at 109999 ms is an absence of 9999 ms and clears the stamp,
        // while one at 110000 ms keeps it. A kept stamp is not overwritten by later departures.
        if (const auto left = m_settings->leftForegroundAt()) {
            if (m_clock.nowMs() - left->toMSecsSinceEpoch() < kAwayThreshold.count())
                m_settings->setLeftForegroundAt(std::nullopt);
        }
    }
    if (m_hooks.appLockCheck) {
        // The zero delay hands the hook to the clock instead of running it in the middle of the
        // return. With one member for the timer, a second return before it fires replaces the
        // first, and the check runs once.
        m_appLockCallback = m_clock.startTimer(std::chrono::milliseconds(0), [this] {
            m_appLockCallback.reset();
            runGuarded("app-lock check", m_hooks.appLockCheck);
        });
    }
    runGuarded("replication restart", m_hooks.restartReplication);
    armBusyCheck();
    if (m_hooks.clipboardHasLocalItems && m_hooks.clipboardHasLocalItems()) {
        m_accessHook.asyncNoOp();
        runGuarded("incoming items", m_hooks.flagIncomingItemsPending);
    }
}

void LifecycleObserver::armBusyCheck()
{
    // The first tick comes 5 s after arming, not at once. Assigning the member destroys the former
    // timer, so two never tick side by side.
    m_busyTimer = m_clock.startTimer(kBusyCheckInterval, [this] { busyTick(); });
}

void LifecycleObserver::cancelBusyCheck()
{
    m_busyTimer.reset();
}

void LifecycleObserver::busyTick()
{
    // Re-armed first, so that a check that throws keeps ticking.
    m_busyTimer = m_clock.startTimer(kBusyCheckInterval, [this] { busyTick(); });
    // An empty hook counts as not busy, and a running sync spares the question about transfers.
    const bool busy = (m_hooks.syncRunning && m_hooks.syncRunning())
        || (m_hooks.transfersActive && m_hooks.transfersActive());
    if (busy)
        runGuarded("keep screen on", m_hooks.keepScreenOnDuringTransfers);
}

} // namespace halvane
