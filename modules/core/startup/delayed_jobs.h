#pragma once

#include "core/util/clock.h"
#include "core/util/throttler.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace halvane {

// The jobs that start-up leaves behind, on one clock: the mount auto-start, the share-key re-wrap,
// the start of sync scheduling and the recurring app-lock check. Lives on the UI thread; every job
// runs there. A job's failure ends that job only: it is written to the console and handed to the
// crash-report client as an unhandled error.
class DelayedJobs : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kMountDelay { 2000 };
    static constexpr std::chrono::milliseconds kShareKeyRewrapDelay { 5000 };
    static constexpr std::chrono::milliseconds kShareKeyRewrapInterval { 2000 };
    static constexpr std::chrono::milliseconds kSyncStartDelay { 5000 };
    static constexpr std::chrono::milliseconds kAppLockCheckInterval { 10000 };
    static constexpr std::chrono::milliseconds kContextPollInterval { 50 };

    explicit DelayedJobs(Clock &clock = systemClock(), QObject *parent = nullptr);
    ~DelayedJobs() override;

    // The UI instance's jobs, for callers outside start-up (uploads and the share-links list
    // schedule the re-wrap); null until start-up sets it.
    static DelayedJobs *instance();
    static void setInstance(DelayedJobs *jobs);

    // After 2 s: "Mount auto-start", the mount, then "Mount auto-start finished".
    void armMountAutoStart(std::function<QFuture<void>()> mount);

    // The re-wrap that scheduleShareKeyRewrap runs.
    void setShareKeyRewrapJob(std::function<void()> job);
    // After 5 s: scheduleShareKeyRewrap.
    void armShareKeyRewrap();
    // Hands the re-wrap to the app-wide 2 s throttler, made on first use; since a new throttler
    // counts its creation as its last run, the first job runs 2 s later, and bursts collapse into
    // one trailing run.
    void scheduleShareKeyRewrap();

    // After 5 s: starts sync scheduling (the watchers and the sync tick).
    void armSyncStart(std::function<void()> start);

    // Every 10 s after the end of the previous check: waits, polling every 50 ms, until the root
    // screen is there, then runs the check. A check that takes long delays the next one; a failed
    // one writes "Error: " and the error to the debug output and the timer is armed again.
    void armAppLockCheck(std::function<bool()> rootReady, std::function<QFuture<void>()> check);
    void cancelAppLockCheck();

    bool appLockCheckRunning() const { return m_appLockCheckRunning; }
    // Jobs armed and not yet run (the app-lock check counts while it waits or runs).
    int pendingJobs() const;

private:
    void startAppLockCountdown();
    void pollRootThenCheck();
    void appLockCheckEnded(const QString &error);
    void reportUnhandled(const QString &job, const QString &error);

    Clock &m_clock;
    std::unique_ptr<ClockTimer> m_mountTimer;
    std::unique_ptr<ClockTimer> m_shareKeyTimer;
    std::unique_ptr<ClockTimer> m_syncTimer;
    std::unique_ptr<ClockTimer> m_appLockTimer;
    std::unique_ptr<Throttler> m_shareKeyThrottler;
    std::function<void()> m_shareKeyJob;
    std::function<bool()> m_rootReady;
    std::function<QFuture<void>()> m_appLockCheck;
    bool m_appLockCheckRunning = false;
    // Bumped by cancelAppLockCheck, so that a check still running does not arm again.
    quint64 m_appLockGeneration = 0;
};

} // namespace halvane
