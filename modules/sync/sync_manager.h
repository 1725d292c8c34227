#pragma once

#include "browser/file_entry.h"
#include "profiles/storage_profile.h"
#include "rclone/daemon/rclone_rpc_result.h"
#include "storage/sync_settings_table.h"
#include "sync/device_conditions.h"
#include "sync/folder_watch.h"
#include "sync/sync_job.h"
#include "sync/sync_task.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace halvane {

class AppSettings;
class Clock;
class ClockTimer;
class Logger;
class NotificationService;
class SyncNotifier;
class SyncTasksModel;

// What the manager reaches outside itself. The application hands in its own services; tests
// hand in fakes. A member left empty turns its feature off (no watcher factory: no watchers).
struct SyncManagerServices
{
    Clock *clock = nullptr; // the system clock when null
    // Blocking, called on an rclone worker: one job, reply error raised. Default: the daemon.
    std::function<RcloneRpcResult(const SyncJobArguments &)> runJob;
    // Blocking, on an rclone worker: "job/stopgroup". Default: the daemon.
    std::function<void(const QString &group)> stopGroup;
    std::shared_ptr<SyncNotifier> notifier;
    std::shared_ptr<DeviceConditionsSource> conditions;
    FolderWatchFactory watch;
    // The current profile, none when none is selected.
    std::function<std::optional<StorageProfile>()> currentProfile;
    // The rclone remote of a profile that has no rcloneRemoteName (made when missing).
    std::function<QFuture<QString>(const StorageProfile &)> ensureRemote;
    // Runs when a job starts (the transfers panel's rclone progress poll).
    std::function<void()> jobStarted;
    // "startSyncAfterAppStarts"; none in the background service.
    AppSettings *settings = nullptr;

    // What the desktop build hands in: the daemon, desktop notifications (none: none shown),
    // the inotify watch, UPower/power-profiles-daemon/NetworkManager over the system bus, the
    // process's current profile and its app-made rclone remote.
    static SyncManagerServices desktop(NotificationService *notifications, AppSettings *settings);
};

// Decides when sync tasks run and runs them: the scheduler pass every 5 s once started, the
// watchers of local source folders, entry changes on the current profile's remote, and the user.
// Lives on the UI thread; each job runs on an rclone worker.
class SyncManager : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kStartDelay { 5000 };
    static constexpr std::chrono::milliseconds kSwitchStartDelay { 1000 };
    static constexpr std::chrono::milliseconds kCronInterval { 5000 };

    SyncManager(SyncSettingsTable table, SyncTasksModel *model, SyncManagerServices services,
        QObject *parent = nullptr);
    ~SyncManager() override;

    SyncSettingsTable table() const { return m_table; }
    SyncTasksModel *model() const { return m_model; }
    const QStringList &runningSyncKeys() const { return m_running; }
    bool isRunning(const SyncTask &task) const;
    bool isWatching(const SyncTask &task) const;
    int watcherCount() const { return int(m_watchers.size()); }
    bool isScheduling() const { return m_startTimer || m_cronTimer; }
    QDateTime now() const;

    // Scheduling.
    void startSyncScheduling(std::chrono::milliseconds delay = kStartDelay);
    QFuture<void> startSyncWatchers();
    void startSyncCron();
    // One pass over the enabled tasks; runs one after another.
    QFuture<void> startSyncScheduleAll();
    // The settings switch: on starts scheduling after 1 s; off cancels both timers and stops
    // every enabled task (watchers and rclone groups).
    void setSyncProcess(bool on);
    bool setStartSyncAfterAppStarts(bool on);

    // The due time the cards show.
    QDateTime nextSyncTime(const SyncTask &task) const;
    bool isDue(const SyncTask &task) const;

    // Runs one task once; completes when the run has ended. Failures of the job are recorded,
    // not raised; a failed table write is.
    QFuture<void> runSyncTask(const SyncTask &task, bool force = false);

    // Watchers.
    void startSyncWatcher(const SyncTask &task);
    void stopSyncWatcher(const SyncTask &task);
    void cancelAllSyncWatchers();
    // After an edit: the old task's watcher ends, the new one's starts (when it wants one).
    void replaceSyncWatcher(const SyncTask &oldTask, const SyncTask &newTask);
    // The handler of a watcher's events (public for tests and for other watch sources).
    // Completes when the event was judged (and its run, if any, started).
    QFuture<void> onSyncWatchEvent(const SyncTask &task, const FolderWatchEvent &event);

    // Stopping.
    QFuture<void> stopSyncGroup(const QString &key);
    QFuture<void> stopSyncTask(const SyncTask &task);
    QFuture<void> stopAllSyncTasks();

    // An entry added or changed on the current profile: runs the tasks it affects, one after
    // another. onlyMirroring skips copy and move tasks.
    QFuture<void> runSyncTasksAffectedByEntry(const FileEntryPtr &entry, bool onlyMirroring = false);

public Q_SLOTS:
    // The transfer manager's stream of new entries.
    void onEntryPublished(const halvane::FileEntryPtr &entry);

Q_SIGNALS:
    void changed();
    // A scheduler pass has ended (the next is armed 5 s later).
    void passFinished();
    // A run has ended (also runs that stopped before their job).
    void runFinished(const QString &key);

private:
    struct Outcome;
    QFuture<void> runTasksInOrder(QList<SyncTask> tasks, std::function<QFuture<bool>(const SyncTask &)> step);
    QFuture<bool> scheduleOne(const SyncTask &task);
    void finishRun(
        const SyncTask &task, int failures, const Outcome &outcome, std::shared_ptr<QPromise<void>> promise);
    void setRunning(const QStringList &keys);
    std::optional<QString> missingLocalFolder(const SyncTask &task) const;
    bool backoffPassed(const SyncTask &task) const;
    void reloadList();

    SyncSettingsTable m_table;
    SyncTasksModel *m_model;
    SyncManagerServices m_services;
    Clock *m_clock;
    QStringList m_running;
    QSet<QString> m_stopRequested;
    std::map<QString, std::unique_ptr<FolderWatch>> m_watchers;
    std::unique_ptr<ClockTimer> m_startTimer;
    std::unique_ptr<ClockTimer> m_cronTimer;
    bool m_cronStopped = true;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace halvane
