/*
 * Schedules, starts, records and stops the rclone jobs of sync tasks. Runs come from the cron
 * pass, from folder watchers and from published file entries; they all meet in runSyncTask, which
 * hands the job to an rclone worker and gives its Outcome to finishRun for the table, the
 * notification and the list. Asynchronous steps are joined by afterFuture, so the running list and
 * the stop requests are touched on the manager's thread while workers get copies. One task key
 * links the running list, the watchers, the stop requests and the job group to stop.
 */
#include "sync/sync_manager.h"

#include "core/logging/logger.h"
#include "core/settings/app_settings.h"
#include "core/util/clock.h"
#include "profiles/profile_state.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_error.h"
#include "rclone/daemon/rclone_worker.h"
#include "rclone/operations/rclone_operations.h"
#include "rclone/remotes/managed_remotes.h"
#include "sync/dbus_device_conditions.h"
#include "sync/inotify_folder_watch.h"
#include "sync/sync_job_runner.h"
#include "sync/sync_notifier.h"
#include "sync/sync_tasks_model.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPromise>

namespace halvane {

namespace {

Logger &instanceLog()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

QFuture<void> readyVoid()
{
    return QtFuture::makeReadyFuture();
}

// Lets a failure found before any work began travel the same way as a failure of the work itself,
// so callers need a single error path.
template <typename T> QFuture<T> failedWith(const QString &error)
{
    return QtFuture::makeExceptionalFuture<T>(
        std::make_exception_ptr(std::runtime_error(error.toStdString())));
}

// Calls `done` with the finished future on the context's thread, whatever its outcome.
template <typename T>
void afterFuture(QFuture<T> future, QObject *context, std::function<void(QFuture<T>)> done)
{
    // The watcher is a child of the context: when the context is destroyed first, the watcher goes
    // with it and the callback is not called.
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, done = std::move(done)] {
        // Deferred, because this runs inside the watcher's own signal; the watcher must still
        // exist when its future is read below.
        watcher->deleteLater();
        done(watcher->future());
    });
    // Set after the connection, so that a future that finishes at once is not missed. Even a
    // finished future is reported through the event loop, not inside this call.
    watcher->setFuture(future);
}

// The failure text of a finished future, none when it succeeded.
template <typename T> std::optional<QString> failureOf(QFuture<T> future)
{
    // Waiting rethrows the exception stored in the future, and the handlers are tried in order, so
    // an RcloneError gives its printable text. On an unfinished future this would block the
    // calling thread; the callers here pass finished ones.
    try {
        future.waitForFinished();
        if constexpr (!std::is_void_v<T>)
            (void)future.result();
        return std::nullopt;
    } catch (const RcloneError &error) {
        return error.printable();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

using Step = std::function<QFuture<void>()>;

// Runs the steps one after another; the first failure ends the chain and is carried.
void runSteps(QList<Step> steps, QObject *context, std::function<void(std::optional<QString>)> done)
{
    // An empty list reports success at once, inside the caller's own call. A cancelled run in
    // finishRun takes this path, as it has nothing to record.
    if (steps.isEmpty()) {
        done(std::nullopt);
        return;
    }
    Step first = steps.takeFirst();
    QFuture<void> future;
    // A step can throw before it returns a future; that ends the chain just as a failed future
    // does.
    try {
        future = first();
    } catch (const std::exception &error) {
        done(QString::fromUtf8(error.what()));
        return;
    }
    afterFuture<void>(future, context, [steps, context, done](QFuture<void> finished) {
        if (const auto failure = failureOf(finished)) {
            done(failure);
            return;
        }
        runSteps(steps, context, done);
    });
}

// Trailing slashes go first, or the last section would be empty: "/data/docs/" gives "docs", and
// "/" alone gives an empty text.
QString lastSegment(const QString &path)
{
    QString trimmed = path;
    while (trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed.section(QLatin1Char('/'), -1);
}

// Hidden names and the endings of partly written files start no run: "a.txt.part" is passed over,
// and the later event for "a.txt" counts.
bool ignoredWatchName(const QString &name)
{
    return name.startsWith(QLatin1Char('.')) || name.endsWith(QLatin1String(".partial"))
        || name.endsWith(QLatin1String(".part"));
}

// Hidden and system entries count as content, so a folder with only ".config" in it is not empty.
// A folder that does not exist has no entries either and gives true.
bool folderHoldsNothing(const QString &path)
{
    return QDir(path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace

// Leaves runJob, stopGroup and clock unset; the SyncManager constructor fills these with the real
// daemon calls and the system clock.
SyncManagerServices SyncManagerServices::desktop(NotificationService *notifications, AppSettings *settings)
{
    SyncManagerServices services;
    services.notifier = std::make_shared<DesktopSyncNotifier>(notifications);
    services.conditions = std::make_shared<DbusDeviceConditions>();
    services.watch = InotifyFolderWatch::factory();
    services.currentProfile = [] { return ProfileState::instance().current(); };
    services.ensureRemote
        = [](const StorageProfile &profile) { return ensureRcloneRemoteForProfileAsync(profile); };
    services.settings = settings;
    return services;
}

// Carries the result of one job from the worker to finishRun. It starts as a failure, so only a
// job that returned normally counts as a success.
struct SyncManager::Outcome
{
    bool success = false;
    bool deleteSkipped = false;
    QString failureText;
};

// Reads the clock from m_services, not from the parameter, which has been moved from by then;
// m_services must therefore stay declared before m_clock.
SyncManager::SyncManager(
    SyncSettingsTable table, SyncTasksModel *model, SyncManagerServices services, QObject *parent)
    : QObject(parent)
    , m_table(std::move(table))
    , m_model(model)
    , m_services(std::move(services))
    , m_clock(m_services.clock ? m_services.clock : &systemClock())
{
    if (!m_services.runJob)
        m_services.runJob
            = [](const SyncJobArguments &job) { return runSyncJobBlocking(getRcloneBridge(), job); };
    if (!m_services.stopGroup)
        m_services.stopGroup = [](const QString &group) { rcloneStopGroup(getRcloneBridge(), group); };
    // The table stamps its rows with the same clock that the due checks read, so the two times can
    // be compared. The raw pointer is captured, so the clock must outlive the table and its
    // copies.
    Clock *clock = m_clock;
    m_table.setClock([clock] { return QDateTime::fromMSecsSinceEpoch(clock->nowMs(), Qt::UTC); });
}

// Callbacks that may arrive late hold their own share of this flag and test it before they touch a
// member.
SyncManager::~SyncManager()
{
    *m_alive = false;
}

QDateTime SyncManager::now() const
{
    return QDateTime::fromMSecsSinceEpoch(m_clock->nowMs(), Qt::UTC);
}

bool SyncManager::isRunning(const SyncTask &task) const
{
    return m_running.contains(syncTaskKey(task));
}

bool SyncManager::isWatching(const SyncTask &task) const
{
    return m_watchers.count(syncTaskKey(task)) > 0;
}

// Replaces the whole list, so callers pass the old keys with their change applied; listeners are
// told each time.
void SyncManager::setRunning(const QStringList &keys)
{
    m_running = keys;
    Q_EMIT changed();
}

void SyncManager::reloadList()
{
    if (m_model)
        (void)m_model->loadSyncTasks();
}

// Scheduling

void SyncManager::startSyncScheduling(std::chrono::milliseconds delay)
{
    // Storing a new timer replaces a start that is still pending. The cron begins only after the
    // watchers have started; when that fails, the error is logged and no cron is started from
    // here.
    m_startTimer = m_clock->startTimer(delay, [this] {
        m_startTimer.reset();
        instanceLog().fine(QStringLiteral("Starting sync watchers"));
        afterFuture<void>(startSyncWatchers(), this, [this](QFuture<void> done) {
            if (const auto failure = failureOf(done)) {
                instanceLog().severe(QStringLiteral("Failed to start syncing/watcher. Error: ") + *failure);
                return;
            }
            instanceLog().fine(QStringLiteral("Starting sync cron"));
            startSyncCron();
        });
    });
}

QFuture<void> SyncManager::startSyncWatchers()
{
    // Without a current profile no watcher is started, yet this counts as success, so the cron
    // still follows.
    if (!m_services.currentProfile || !m_services.currentProfile())
        return readyVoid();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    afterFuture<QList<SyncTask>>(
        readSyncTasks(m_table, true), this, [this, promise](QFuture<QList<SyncTask>> read) {
            if (const auto failure = failureOf(read)) {
                promise->setException(std::make_exception_ptr(std::runtime_error(failure->toStdString())));
            } else {
                for (const SyncTask &task : read.result())
                    startSyncWatcher(task);
            }
            promise->finish();
        });
    return promise->future();
}

void SyncManager::startSyncCron()
{
    // A one-shot timer, set again only after the pass has ended, so a pass that takes longer than
    // the interval is not overlapped by the next one.
    m_cronTimer = m_clock->startTimer(kCronInterval, [this] {
        m_cronTimer.reset();
        afterFuture<void>(startSyncScheduleAll(), this, [this](QFuture<void> pass) {
            if (const auto failure = failureOf(pass))
                instanceLog().severe(QStringLiteral("Failure in startSyncScheduleAll. Error: ") + *failure);
            Q_EMIT passFinished();
            // Switched off while the pass ran: no next pass.
            if (!m_startTimer && !m_cronStopped)
                startSyncCron();
        });
    });
    m_cronStopped = false;
}

// Switching on only sets the delayed start. Switching off drops both timers, sets the flag that
// keeps a pass in progress from arming the next one, and asks for the running jobs to stop without
// waiting for them.
void SyncManager::setSyncProcess(bool on)
{
    if (on) {
        startSyncScheduling(kSwitchStartDelay);
        return;
    }
    m_startTimer.reset();
    m_cronTimer.reset();
    m_cronStopped = true;
    (void)stopAllSyncTasks();
}

// Only stores the preference, and only when there are settings; it starts and stops nothing, which
// is the work of setSyncProcess.
bool SyncManager::setStartSyncAfterAppStarts(bool on)
{
    if (m_services.settings)
        m_services.settings->setStartSyncAfterAppStarts(on);
    Q_EMIT changed();
    return on;
}

// The later of two times wins: with a last success at 10:00, an interval of one hour and a backoff
// until 10:30 the result is 11:00; with a backoff until 11:20 it is 11:20.
QDateTime SyncManager::nextSyncTime(const SyncTask &task) const
{
    const QDateTime current = now();
    // Without an earlier success the present time stands in, so only the backoff can move the next
    // run further out.
    const QDateTime afterSuccess
        = task.lastSynced ? task.lastSynced->addSecs(syncInterval(task).count()) : current;
    const QDateTime afterBackoff = syncRetryBackoff(task, current).nextTry;
    return std::max(afterSuccess, afterBackoff);
}

bool SyncManager::isDue(const SyncTask &task) const
{
    // A task that has neither run nor synced has no time to count from and is due at once.
    if (!task.lastExecuted && !task.lastSynced)
        return true;
    return now() >= nextSyncTime(task);
}

// Looks at the backoff alone, not at the sync interval: changes of files and entries may start a
// task before its schedule would, but not while it waits after a failure.
bool SyncManager::backoffPassed(const SyncTask &task) const
{
    return now() >= syncRetryBackoff(task, now()).nextTry;
}

// Runs the step for each task, starting the next only when the future of the one before has
// finished. The returned future succeeds even when steps failed, and the step's bool is not looked
// at.
QFuture<void> SyncManager::runTasksInOrder(
    QList<SyncTask> tasks, std::function<QFuture<bool>(const SyncTask &)> step)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto next = std::make_shared<std::function<void(int)>>();
    // The function holds only a weak pointer to itself; a strong one would be a cycle and would
    // never be freed.
    std::weak_ptr<std::function<void(int)>> weakNext = next;
    *next = [this, tasks, step, promise, weakNext](int index) {
        if (index >= tasks.size()) {
            promise->finish();
            return;
        }
        QFuture<bool> run;
        try {
            run = step(tasks.at(index));
        } catch (const std::exception &error) {
            // A step that throws is turned into a failed future, so it is logged like any other
            // and the chain goes on.
            run = failedWith<bool>(QString::fromUtf8(error.what()));
        }
        auto self = weakNext.lock();
        afterFuture<bool>(run, this, [this, index, self, promise](QFuture<bool> done) {
            // One task's failure is logged; the tasks after it still get their turn.
            if (const auto failure = failureOf(done))
                instanceLog().severe(QStringLiteral("Failure in startSyncScheduleAll. Error: ") + *failure);
            (*self)(index + 1);
        });
    };
    // The chain keeps itself alive through the captured shared pointer of each step.
    auto start = next;
    // Going through a finished future starts the first step from the event loop, after the caller
    // has its future in hand.
    afterFuture<void>(readyVoid(), this, [start](QFuture<void>) { (*start)(0); });
    return promise->future();
}

// Fails only when the task list cannot be read; failures of single tasks are logged by
// runTasksInOrder and do not reach this future.
QFuture<void> SyncManager::startSyncScheduleAll()
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    afterFuture<QList<SyncTask>>(
        readSyncTasks(m_table, true), this, [this, promise](QFuture<QList<SyncTask>> read) {
            if (const auto failure = failureOf(read)) {
                promise->setException(std::make_exception_ptr(std::runtime_error(failure->toStdString())));
                promise->finish();
                return;
            }
            afterFuture<void>(
                runTasksInOrder(read.result(), [this](const SyncTask &task) { return scheduleOne(task); }),
                this, [promise](QFuture<void>) { promise->finish(); });
        });
    return promise->future();
}

QFuture<bool> SyncManager::scheduleOne(const SyncTask &task)
{
    Logger &log = Logger::get(syncTaskId(task));
    // The running check comes before the conditions are read, so a task in progress costs nothing
    // in a pass.
    if (isRunning(task) || !isDue(task))
        return QtFuture::makeReadyFuture(true);
    // Without a conditions service a charging device on ethernet is assumed.
    QFuture<DeviceConditions> read = m_services.conditions
        ? m_services.conditions->read()
        : QtFuture::makeReadyFuture(DeviceConditions { BatteryState::charging, false, std::optional<int>(),
            QStringList { QStringLiteral("ethernet") } });
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    afterFuture<DeviceConditions>(read, this, [this, task, promise, &log](QFuture<DeviceConditions> done) {
        bool allowed = false;
        try {
            // Asking for the result rethrows a failed read, which is why it stands inside the try.
            // Options the task leaves unset mean: battery must not be low, charging is not
            // required, wifi is required.
            allowed = checkSyncConstraints(log, done.result(), task.onlyBatteryNotLow.value_or(true),
                task.onlyWhileCharging.value_or(false), task.onlyWifi.value_or(true));
        } catch (const std::exception &error) {
            promise->setException(std::make_exception_ptr(std::runtime_error(error.what())));
            promise->finish();
            return;
        }
        // Unmet constraints are no failure: nothing is written to the task, so its backoff does
        // not grow and it is still due in the next pass.
        if (!allowed) {
            log.fine(QStringLiteral("Battery/wifi/charger constraints not met."));
            promise->addResult(true);
            promise->finish();
            return;
        }
        afterFuture<void>(runSyncTask(task), this, [promise](QFuture<void> run) {
            if (const auto failure = failureOf(run))
                promise->setException(std::make_exception_ptr(std::runtime_error(failure->toStdString())));
            else
                promise->addResult(true);
            promise->finish();
        });
    });
    return promise->future();
}

// Runs

std::optional<QString> SyncManager::missingLocalFolder(const SyncTask &task) const
{
    // A local source must exist in every mode, copy included. The text before the first colon
    // tells the kinds apart: "/data" starts with a slash, while "box:/data" gives "box".
    const QString sourceRoot = task.sourceRemote.section(QLatin1Char(':'), 0, 0);
    if (sourceRoot.startsWith(QLatin1Char('/')) && !QFileInfo(task.sourceRemote).isDir())
        return task.sourceRemote;
    // Mirroring an absent or emptied local folder (an unmounted disk, say) would delete
    // everything on the other side; sync and move stop instead.
    if (task.mode == SyncModeRclone::sync || task.mode == SyncModeRclone::move) {
        // An empty source is refused here only for sync and move; a copy of an empty folder
        // deletes nothing and goes on.
        if (isLocalSyncPath(task.sourceRemote) && folderHoldsNothing(task.sourceRemote))
            return task.sourceRemote;
        if (isLocalSyncPath(task.dstRemote) && !QFileInfo(task.dstRemote).isDir())
            return task.dstRemote;
    }
    if (task.mode == SyncModeRclone::bisync) {
        // In a two-way run either side can pass deletions on to the other, so each local side must
        // both exist and hold something.
        for (const QString &side : { task.sourceRemote, task.dstRemote }) {
            if (isLocalSyncPath(side) && (!QFileInfo(side).isDir() || folderHoldsNothing(side)))
                return side;
        }
    }
    return std::nullopt;
}

// The returned future tells whether the outcome could be recorded, not whether the job succeeded:
// a failed rclone job is written to the task and the future still ends normally. The force
// argument skips only the check that the task is enabled; a missing folder or a run in progress
// still stops it.
QFuture<void> SyncManager::runSyncTask(const SyncTask &task, bool force)
{
    // The number this run gets if it fails: a stored count of 2 becomes 3, and an unset one
    // becomes 1. A success clears the stored count.
    const int failures = task.failureCount.value_or(0) + 1;
    if (!force && !task.enabled)
        return readyVoid();
    const QString key = syncTaskKey(task);
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();

    // Recorded as a failure without starting a job, so the backoff applies here too. The key never
    // enters the running list on this path, but runFinished is still emitted for those who wait
    // for it.
    if (missingLocalFolder(task)) {
        afterFuture<void>(m_table.markSyncTaskFailed(task.sourceRemote, task.dstRemote,
                              QString::fromLatin1(kMissingLocalFolder), failures),
            this, [this, key, promise](QFuture<void> written) {
                if (const auto failure = failureOf(written))
                    promise->setException(
                        std::make_exception_ptr(std::runtime_error(failure->toStdString())));
                reloadList();
                Q_EMIT runFinished(key);
                promise->finish();
            });
        return promise->future();
    }

    Logger &log = Logger::get(syncTaskId(task));
    if (m_running.contains(key)) {
        log.info(QStringLiteral("Sync is already running"));
        return readyVoid();
    }
    log.info(QStringLiteral("Starting sync"));
    if (m_services.notifier)
        m_services.notifier->show(
            QStringLiteral("Starting ") + syncDescription(task), syncNotificationId(key));
    // Entered before the job is handed over, so a second request that arrives meanwhile finds the
    // task running and returns.
    setRunning(m_running + QStringList { key });
    if (m_services.jobStarted)
        m_services.jobStarted();

    // A bad path throws here. The text is kept and thrown again in the worker, so the error takes
    // the normal route through finishRun, which records it and takes the key off the running list.
    std::optional<SyncJobArguments> args;
    QString buildError;
    try {
        args = syncJobArguments(task);
    } catch (const std::exception &error) {
        buildError = QString::fromUtf8(error.what());
    }
    const auto runJob = m_services.runJob;
    // Captures copies and no manager pointer, so the job can outlive the manager. Exceptions
    // become fields of the Outcome, with the skipped delete caught first because its flag changes
    // the stored message.
    QFuture<Outcome> job = runInRcloneWorker([args, buildError, runJob]() -> Outcome {
        Outcome outcome;
        try {
            if (!args)
                throw std::runtime_error(buildError.toStdString());
            runJob(*args);
            outcome.success = true;
        } catch (const RcloneDeleteSkippedError &) {
            outcome.deleteSkipped = true;
            outcome.failureText = QStringLiteral("Exception: ") + RcloneDeleteSkippedError::replyText();
        } catch (const RcloneError &error) {
            outcome.failureText = error.printable();
        } catch (const std::exception &error) {
            outcome.failureText = QString::fromUtf8(error.what());
        }
        return outcome;
    });
    afterFuture<Outcome>(job, this, [this, task, failures, promise](QFuture<Outcome> done) {
        Outcome outcome;
        if (const auto failure = failureOf(done))
            outcome.failureText = *failure;
        else
            outcome = done.result();
        finishRun(task, failures, outcome, promise);
    });
    return promise->future();
}

// Works in a fixed order: decide between success, stop and failure, write that to the table, free
// the key, mark the task as executed, reload the list, and only then emit runFinished and finish
// the promise.
void SyncManager::finishRun(
    const SyncTask &task, int failures, const Outcome &outcome, std::shared_ptr<QPromise<void>> promise)
{
    Logger &log = Logger::get(syncTaskId(task));
    const QString key = syncTaskKey(task);
    const int notificationId = syncNotificationId(key);
    if (m_services.notifier)
        m_services.notifier->cancel(notificationId);

    QList<Step> record;
    const QString source = task.sourceRemote;
    const QString destination = task.dstRemote;
    // The steps below own a copy of the table and so do not reach into the manager while they run.
    SyncSettingsTable table = m_table;
    // The daemon ends a stopped job with "context canceled"; only a stop we asked for counts.
    const bool cancelled = !outcome.success
        && (isSyncCancelText(outcome.failureText)
            || (m_stopRequested.contains(key)
                && outcome.failureText.contains(QLatin1String("context canceled"))));
    // Removed whatever the outcome was; a request left behind would make a later failure of the
    // same task look like a stop.
    m_stopRequested.remove(key);
    std::optional<QString> message;
    if (outcome.success) {
        record.append(
            [table, source, destination]() mutable { return table.markSyncTaskSynced(source, destination); });
        // Writes empty values over the error and the failure count, which ends any backoff from
        // earlier failures.
        record.append([table, source, destination]() mutable {
            return table.markSyncTaskFailed(source, destination, std::nullopt, std::nullopt);
        });
    } else if (!cancelled) {
        log.severe(QStringLiteral("Sync failed. ") + outcome.failureText + QStringLiteral(". Stack: "));
        message = syncFailureMessage(outcome.failureText, outcome.deleteSkipped);
        // A cancelled run gets no such step: its earlier error and count stay as they were, and a
        // stop does not lengthen the backoff.
        record.append([table, source, destination, message, failures]() mutable {
            return table.markSyncTaskFailed(source, destination, message, failures);
        });
    }

    auto alive = m_alive;
    runSteps(record, this,
        [this, alive, task, failures, message, cancelled, promise, key, notificationId, source, destination](
            std::optional<QString> recordFailure) {
            if (!*alive)
                return;
            Logger &log = Logger::get(syncTaskId(task));
            // The retry time is announced only when the failure was stored, since the backoff is
            // worked out from the stored row.
            if (message && !recordFailure) {
                const std::chrono::seconds delay = syncBackoffDelay(failures);
                // The time is shown in local time, and the zeros after the milliseconds give six
                // decimals like the delay: .123 is logged as .123000.
                const QDateTime next = now().addSecs(delay.count()).toLocalTime();
                log.warning(QStringLiteral("Sync exponential fallback delay. Failed ")
                    + QString::number(failures) + QStringLiteral(" time(s). Delay: ") + formatSyncDelay(delay)
                    + QStringLiteral(". Next try: ")
                    + next.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz000")) + QStringLiteral("."));
                if (m_services.notifier)
                    m_services.notifier->show(
                        QStringLiteral("Failed ") + syncDescription(task), notificationId);
                Q_EMIT changed();
            }
            if (cancelled && m_services.notifier)
                m_services.notifier->cancel(notificationId);
            // The key is freed only after the outcome was written, so until then a new request for
            // the task is turned away.
            QStringList remaining = m_running;
            remaining.removeAll(key);
            setRunning(remaining);
            SyncSettingsTable table = m_table;
            // Done for every outcome, a stop or a failed write included. The continuation drops
            // the returned time because a step must give a future without a value.
            runSteps({ [table, source, destination]() mutable {
                QFuture<QDateTime> marked = table.markSyncTaskExecuted(source, destination);
                return marked.then([](const QDateTime &) {});
            } },
                this, [this, alive, task, key, promise, recordFailure](std::optional<QString> markFailure) {
                    if (!*alive)
                        return;
                    Q_EMIT changed();
                    Logger::get(syncTaskId(task)).info(QStringLiteral("Finished sync"));
                    // When both writes failed, the first error is the one reported.
                    const std::optional<QString> failure = recordFailure ? recordFailure : markFailure;
                    // The run ends once the visible list shows its outcome.
                    afterFuture<void>(m_model ? m_model->loadSyncTasks() : readyVoid(), this,
                        [this, key, promise, failure](QFuture<void>) {
                            Q_EMIT runFinished(key);
                            if (failure)
                                promise->setException(
                                    std::make_exception_ptr(std::runtime_error(failure->toStdString())));
                            promise->finish();
                        });
                });
        });
}

// Watchers

void SyncManager::startSyncWatcher(const SyncTask &task)
{
    // Only one-way tasks with an existing local source folder are watched; a folder that appears
    // later needs another call of this method.
    const bool watchable = m_services.watch && task.fileWatcher && task.mode != SyncModeRclone::bisync
        && isLocalSyncPath(task.sourceRemote) && QFileInfo(task.sourceRemote).isDir();
    // A task that no longer wants a watcher loses the one it had.
    stopSyncWatcher(task);
    if (!watchable)
        return;
    // The entry in the map owns the watch. The callback keeps the task as it is now, which is why
    // onSyncWatchEvent reads the stored row again.
    const QString key = syncTaskKey(task);
    auto alive = m_alive;
    m_watchers.insert_or_assign(
        key, m_services.watch(task.sourceRemote, [this, alive, task](const FolderWatchEvent &event) {
            if (*alive)
                (void)onSyncWatchEvent(task, event);
        }));
}

void SyncManager::stopSyncWatcher(const SyncTask &task)
{
    m_watchers.erase(syncTaskKey(task));
}

// The old entry is removed under the old task's key, as an edit may have changed the key and
// starting the new watcher clears only the new one.
void SyncManager::replaceSyncWatcher(const SyncTask &oldTask, const SyncTask &newTask)
{
    stopSyncWatcher(oldTask);
    startSyncWatcher(newTask);
}

void SyncManager::cancelAllSyncWatchers()
{
    m_watchers.clear();
}

// The returned future ends once the stored row was looked up; a run started from it is not waited
// for. Such a run heeds the backoff but neither the interval nor the device conditions that
// scheduleOne checks.
QFuture<void> SyncManager::onSyncWatchEvent(const SyncTask &task, const FolderWatchEvent &event)
{
    if (ignoredWatchName(lastSegment(event.path)))
        return readyVoid();
    const auto kind = event.kind;
    auto accepts = [kind](const SyncTask &t) {
        if (t.mode == SyncModeRclone::bisync)
            return false;
        // Copy and move do not pass deletions on, and a move deletes its source files itself, so
        // reacting to removals would start it again after its own work. Sync does react to them.
        return !(kind == FolderWatchEvent::Kind::removed
            && (t.mode == SyncModeRclone::copy || t.mode == SyncModeRclone::move));
    };
    // A first check on the watcher's own copy saves a table read for events that cannot matter;
    // the stored row is checked again below.
    if (!accepts(task))
        return readyVoid();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto alive = m_alive;
    afterFuture<std::optional<QVariantMap>>(m_table.findEnabledSyncTask(task.sourceRemote, task.dstRemote),
        this, [this, alive, accepts, promise](QFuture<std::optional<QVariantMap>> found) {
            promise->finish();
            if (!*alive || failureOf(found) || !found.result())
                return;
            // The stored row, never the copy the watcher was started with: an edit or a failure
            // since then is what counts.
            SyncTask stored;
            try {
                stored = syncTaskFromJson(*found.result());
            } catch (const std::exception &error) {
                instanceLog().warning(
                    QStringLiteral("Watched sync task cannot be read"), QString::fromUtf8(error.what()));
                return;
            }
            if (!stored.fileWatcher || !accepts(stored))
                return;
            if (!backoffPassed(stored)) {
                Logger::get(syncTaskId(stored))
                    .fine(QStringLiteral("File change while backing off; the schedule retries"));
                return;
            }
            (void)runSyncTask(stored);
        });
    return promise->future();
}

// Stopping

QFuture<void> SyncManager::stopSyncGroup(const QString &key)
{
    // Noted before the stop is sent, so finishRun finds it when the job ends. Without a run in
    // progress nothing is noted, as no finishRun would come to remove it.
    if (m_running.contains(key))
        m_stopRequested.insert(key);
    const auto stop = m_services.stopGroup;
    return runInRcloneWorker([stop, key] { stop(key); });
}

QFuture<void> SyncManager::stopSyncTask(const SyncTask &task)
{
    // The watcher goes first, so a file change during the stop does not start the task again.
    stopSyncWatcher(task);
    return stopSyncGroup(syncTaskKey(task));
}

QFuture<void> SyncManager::stopAllSyncTasks()
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    afterFuture<QList<SyncTask>>(
        readSyncTasks(m_table, true), this, [this, promise](QFuture<QList<SyncTask>> read) {
            // When the tasks cannot be read the future still ends without an error, and no stop is
            // sent.
            if (failureOf(read)) {
                promise->finish();
                return;
            }
            // The tasks are stopped one after another; the added true only fits the step's type.
            afterFuture<void>(
                runTasksInOrder(read.result(),
                    [this](const SyncTask &task) { return stopSyncTask(task).then([] { return true; }); }),
                this, [promise](QFuture<void>) { promise->finish(); });
        });
    return promise->future();
}

// Entry changes

void SyncManager::onEntryPublished(const FileEntryPtr &entry)
{
    (void)runSyncTasksAffectedByEntry(entry);
}

// Finds the tasks that a changed entry touches and runs them in order. Every early end, such as a
// missing profile, a failed read or no remote name, finishes the future normally.
QFuture<void> SyncManager::runSyncTasksAffectedByEntry(const FileEntryPtr &entry, bool onlyMirroring)
{
    if (!entry || !entry->filePath || !m_services.currentProfile)
        return readyVoid();
    const std::optional<StorageProfile> profile = m_services.currentProfile();
    if (!profile)
        return readyVoid();
    const QString entryPath = *entry->filePath;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    afterFuture<QList<SyncTask>>(readSyncTasks(m_table, true), this,
        [this, promise, profile, entryPath, onlyMirroring](QFuture<QList<SyncTask>> read) {
            if (const auto failure = failureOf(read); failure || read.result().isEmpty()) {
                promise->finish();
                return;
            }
            const QList<SyncTask> tasks = read.result();
            QFuture<QString> remote;
            // The name stored in the profile is preferred because it needs no further call;
            // otherwise the remote is set up first, and without a service for that the failed
            // future ends the work below.
            if (profile->rcloneRemoteName && !profile->rcloneRemoteName->isEmpty())
                remote = QtFuture::makeReadyFuture(*profile->rcloneRemoteName);
            else if (m_services.ensureRemote)
                remote = m_services.ensureRemote(*profile);
            else
                remote = failedWith<QString>(QStringLiteral("No rclone remote for the profile"));
            afterFuture<QString>(
                remote, this, [this, promise, tasks, entryPath, onlyMirroring](QFuture<QString> named) {
                    if (failureOf(named)) {
                        promise->finish();
                        return;
                    }
                    const QString remoteName = named.result();
                    QList<SyncTask> affected;
                    for (const SyncTask &task : tasks) {
                        // Tasks still waiting after a failure are left out here, so a burst of
                        // entry changes does not get around the backoff.
                        if (isSyncTaskAffectedByEntry(task, remoteName, entryPath, onlyMirroring)
                            && backoffPassed(task))
                            affected.append(task);
                    }
                    afterFuture<void>(runTasksInOrder(affected,
                                          [this](const SyncTask &task) {
                                              return runSyncTask(task).then([] { return true; });
                                          }),
                        this, [promise](QFuture<void>) { promise->finish(); });
                });
        });
    return promise->future();
}

} // namespace halvane
