#pragma once

#include "core/util/clock.h"
#include "core/desktop/platform_access_hook.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace halvane {

class AppSettings;

// The lifecycle of the application window, numbered as stored elsewhere.
enum class AppLifecycleState { detached = 0, resumed = 1, inactive = 2, hidden = 3, paused = 4 };

QString lifecycleStateName(AppLifecycleState state);
// Qt's application state in these terms: active is resumed, suspended is paused.
AppLifecycleState lifecycleStateFor(Qt::ApplicationState state);

// What the observer reaches in other features; any may be left empty.
struct LifecycleHooks
{
    // Queued after the next frame on every return to the foreground.
    std::function<void()> appLockCheck;
    std::function<void()> restartReplication;
    // The entry clipboard: whether it holds local items handed in from outside, and the flag that
    // activates it.
    std::function<bool()> clipboardHasLocalItems;
    std::function<void()> flagIncomingItemsPending;
    // The busy check's sources: a running sync task; a queued, waiting or running transfer.
    std::function<bool()> syncRunning;
    std::function<bool()> transfersActive;
    std::function<void()> keepScreenOnDuringTransfers;
};

// Stamps when the application left the foreground (for the app lock's 10-second rule) and, on
// every return, re-runs the app-lock check, restarts replication, re-arms the 5-second busy check
// and activates the entry clipboard. Lives on the UI thread; the window's side is bound in ui/.
class LifecycleObserver : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kBusyCheckInterval { 5000 };
    // A shorter absence does not count as having been away.
    static constexpr std::chrono::milliseconds kAwayThreshold { 10000 };

    LifecycleObserver(
        AppSettings *settings, LifecycleHooks hooks, Clock &clock = systemClock(), QObject *parent = nullptr);
    ~LifecycleObserver() override;

    // A repeated state is ignored: each change is handled once.
    void onAppLifecycleChange(AppLifecycleState state);
    void onApplicationStateChanged(Qt::ApplicationState state);
    // Hiding or minimising the window counts as hidden; showing it again takes the application's
    // state.
    void onWindowVisibilityChanged(bool visible, Qt::ApplicationState applicationState);

    // Replaces (and so stops) a busy check that still runs.
    void armBusyCheck();
    void cancelBusyCheck();
    bool busyCheckArmed() const { return m_busyTimer != nullptr; }

    std::optional<AppLifecycleState> state() const { return m_state; }
    const PlatformAccessHook &accessHook() const { return m_accessHook; }

private:
    void busyTick();
    void returnToForeground();

    AppSettings *m_settings;
    LifecycleHooks m_hooks;
    Clock &m_clock;
    PlatformAccessHook m_accessHook;
    std::optional<AppLifecycleState> m_state;
    std::unique_ptr<ClockTimer> m_busyTimer;
    std::unique_ptr<ClockTimer> m_appLockCallback;
};

} // namespace halvane
