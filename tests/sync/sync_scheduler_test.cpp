// The scheduler on a fake clock: passes 5 s apart, the due test with its back-off, constraints,
// watcher events, watcher replacement and the entry-change trigger. Jobs are recorded, not run.
#include "core/logging/logger.h"
#include "core/util/await_future.h"
#include "rclone/daemon/rclone_error.h"
#include "support/fake_clock.h"
#include "support/test_env.h"
#include "sync/sync_manager.h"
#include "sync/sync_tasks_model.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <mutex>

using namespace halvane;
using namespace halvane::test;

namespace {

// Expected times are given as offsets from this instant; UTC keeps them independent of the
// machine's time zone.
const qint64 kStart = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();

// Hands out the current value of `conditions` as an already finished future, so a test can change
// the field between two passes and the next read sees it.
class FixedConditions : public DeviceConditionsSource
{
public:
    QFuture<DeviceConditions> read() override { return QtFuture::makeReadyFuture(conditions); }
    // The starting values let an ordinary task run: discharging, but at 80 % and without battery
    // save mode, and on wifi.
    DeviceConditions conditions { BatteryState::discharging, false, std::optional<int>(80),
        QStringList { QStringLiteral("wifi") } };
};

// The flag is shared rather than a plain member because a test looks at it after the manager has
// destroyed the watch; the copy kept in `watches` stays readable then.
struct FakeWatch : FolderWatch
{
    ~FakeWatch() override { *ended = true; }
    std::shared_ptr<bool> ended = std::make_shared<bool>(false);
};

class SyncSchedulerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fresh directory per test keeps rows of one test out of the next.
        table = std::make_unique<SyncSettingsTable>(SyncSettingsTable::syncTasks(makeTempDir("support")));
        // Row timestamps must come from the same fake clock as the manager's due test. With the
        // system clock here, lastExecuted would not fit the +10 s and +45 s the tests compare
        // with.
        table->setClock([this] { return QDateTime::fromMSecsSinceEpoch(clock.nowMs(), Qt::UTC); });
        model = std::make_unique<SyncTasksModel>(*table);
        conditions = std::make_shared<FixedConditions>();
        SyncManagerServices services;
        services.clock = &clock;
        services.conditions = conditions;
        // The group is recorded before the failure is thrown, so runs() counts failed attempts as
        // well as successful ones.
        services.runJob = [this](const SyncJobArguments &job) {
            std::lock_guard lock(mutex);
            groups.append(job.group);
            if (!failWith.isEmpty())
                throw RcloneError(failWith);
            return RcloneRpcResult {};
        };
        services.stopGroup = [this](const QString &group) {
            std::lock_guard lock(mutex);
            stopped.append(group);
        };
        // Keeps the handler and the ended flag under the folder. A second watch on the same folder
        // replaces that entry, so a test that needs the first flag must copy it beforehand.
        services.watch
            = [this](const QString &folder, std::function<void(const FolderWatchEvent &)> handler) {
                  auto watch = std::make_unique<FakeWatch>();
                  watches[folder] = { handler, watch->ended };
                  return std::unique_ptr<FolderWatch>(std::move(watch));
              };
        // Reads the member at each call, so a test may change the profile after the manager has
        // been built.
        services.currentProfile = [this] { return profile; };
        manager = std::make_unique<SyncManager>(*table, model.get(), services);
    }

    // Returns the task as it was passed in, not the row read back; use stored() to see what the
    // table holds after a run.
    SyncTask save(SyncTask t)
    {
        awaitFuture(insertSyncTask(*table, t));
        return t;
    }
    SyncTask task(
        const QString &source, const QString &destination, SyncModeRclone mode = SyncModeRclone::copy)
    {
        SyncTask t;
        t.sourceRemote = source;
        t.dstRemote = destination;
        t.mode = mode;
        return t;
    }
    // Source and destination together identify a row. A default task comes back when none matches,
    // so its optional fields then look unset.
    SyncTask stored(const SyncTask &t)
    {
        for (const SyncTask &row : awaitFuture(readSyncTasks(*table)))
            if (row.sourceRemote == t.sourceRemote && row.dstRemote == t.dstRemote)
                return row;
        return {};
    }
    // Counts started jobs by their group, which is the task's key. The lock is the one runJob
    // takes while it appends.
    int runs(const SyncTask &t)
    {
        std::lock_guard lock(mutex);
        return int(groups.count(syncTaskKey(t)));
    }
    QDateTime at(qint64 secondsFromStart) const
    {
        return QDateTime::fromMSecsSinceEpoch(kStart + secondsFromStart * 1000, Qt::UTC);
    }
    // Advances to the next pass and waits until it has ended.
    void nextPass()
    {
        // The spy has to exist before the clock moves, because a pass may end inside advance().
        // That case is caught by count() > 0, while wait() covers a pass that ends later; the 30 s
        // are real time, not fake time.
        QSignalSpy spy(manager.get(), &SyncManager::passFinished);
        clock.advance(SyncManager::kCronInterval);
        // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
        ASSERT_TRUE(spy.count() > 0 || spy.wait(30000));
    }
    void settleRuns()
    {
        // Several runs can be in flight, so the set is checked again after each finished run
        // instead of waiting for one signal.
        while (!manager->runningSyncKeys().isEmpty()) {
            QSignalSpy spy(manager.get(), &SyncManager::runFinished);
            spy.wait(30000);
        }
    }

    // Members are destroyed in reverse order, so the manager, declared last, goes first, while the
    // clock, the recorded lists, the table and the model it works with still exist. Keep it last
    // when adding members.
    FakeClock clock { kStart };
    std::mutex mutex;
    QStringList groups;
    QStringList stopped;
    QString failWith;
    struct Watched
    {
        std::function<void(const FolderWatchEvent &)> handler;
        std::shared_ptr<bool> ended;
    };
    std::map<QString, Watched> watches;
    std::optional<StorageProfile> profile = StorageProfile {};
    std::shared_ptr<FixedConditions> conditions;
    std::unique_ptr<SyncSettingsTable> table;
    std::unique_ptr<SyncTasksModel> model;
    std::unique_ptr<SyncManager> manager;
};

} // namespace

TEST_F(SyncSchedulerTest, PassesComeFiveSecondsApartAndFailuresBackOff)
{
    // The source is a real, empty directory, while the destination is only a name, since runJob
    // never touches it.
    const SyncTask t = save(task(makeTempDir("src"), "box:dst"));
    failWith = QStringLiteral("boom");
    manager->startSyncScheduling();
    // This moves the clock to +5 s. The first pass follows one cron interval later, at +10 s.
    clock.advance(SyncManager::kStartDelay);
    // The watchers start first; the cron is armed once they have.
    QTest::qWaitFor([this] { return clock.pendingTimers() > 0; }, 30000);
    ASSERT_EQ(clock.pendingTimers(), 1u);
    EXPECT_EQ(runs(t), 0) << "the first pass comes 5 s after the start";

    nextPass(); // +10 s: never ran, so due; fails (1)
    EXPECT_EQ(runs(t), 1);
    EXPECT_EQ(stored(t).failureCount, std::optional<int>(1));
    ASSERT_TRUE(stored(t).lastExecuted.has_value());
    EXPECT_EQ(stored(t).lastExecuted->toMSecsSinceEpoch(), at(10).toMSecsSinceEpoch());
    // The stored text is the thrown message with "Exception: " put in front.
    EXPECT_EQ(stored(t).error, std::optional<QString>("Exception: boom"));

    nextPass(); // +15: 10 s back-off since +10 not over
    EXPECT_EQ(runs(t), 1);
    // Exactly 10 s have passed since the failure at +10, so the end of the back-off itself already
    // counts as due.
    nextPass(); // +20: due; fails (2), back-off 25 s
    EXPECT_EQ(runs(t), 2);
    // The 25 s run from +20 to +45, so these four passes find only 5, 10, 15 and 20 s gone.
    for (int i = 0; i < 4; ++i)
        nextPass(); // +25 .. +40
    EXPECT_EQ(runs(t), 2);
    failWith.clear();
    nextPass(); // +45: due
    EXPECT_EQ(runs(t), 3);
    // A success clears the failure count instead of setting it to zero.
    EXPECT_FALSE(stored(t).failureCount.has_value());
    ASSERT_TRUE(stored(t).lastSynced.has_value());
    EXPECT_EQ(stored(t).lastSynced->toMSecsSinceEpoch(), at(45).toMSecsSinceEpoch());
    nextPass(); // synced, 8 hours to go
    EXPECT_EQ(runs(t), 3);

    // Switching the process off must also drop the armed cron timer, or a later advance would
    // still start a pass.
    manager->setSyncProcess(false);
    EXPECT_FALSE(manager->isScheduling());
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

// The due test works on the task value it is given, so nothing is stored here and the fields can
// be varied one at a time.
TEST_F(SyncSchedulerTest, TheDueTestTakesTheLaterOfIntervalAndBackoff)
{
    // The fake clock stands still in this test, which makes the comparisons exact to the second.
    const QDateTime now = manager->now();
    SyncTask t = task("/a", "b:c");
    EXPECT_TRUE(manager->isDue(t)) << "never ran";
    // Synced 3600 s ago with an interval of 7200 s leaves another hour to wait.
    t.lastSynced = now.addSecs(-3600);
    t.lastExecuted = t.lastSynced;
    t.syncEvery = std::chrono::seconds(7200);
    EXPECT_FALSE(manager->isDue(t));
    // lastExecuted is still an hour back, but without a last success the interval has nothing to
    // count from.
    t.lastSynced.reset();
    EXPECT_TRUE(manager->isDue(t)) << "no success, no failure count: due at once";
    // Two failures mean a back-off of 25 s: an attempt 20 s ago is too recent, one 25 s ago is
    // just old enough.
    t.failureCount = 2;
    t.lastExecuted = now.addSecs(-20);
    EXPECT_FALSE(manager->isDue(t));
    t.lastExecuted = now.addSecs(-25);
    EXPECT_TRUE(manager->isDue(t));
    // The back-off ends now, but the interval ends 7200 - 60 = 7140 s from now. The later of the
    // two decides, and nextSyncTime returns that moment.
    t.lastSynced = now.addSecs(-60);
    EXPECT_FALSE(manager->isDue(t)) << "the interval since the last success counts too";
    EXPECT_EQ(manager->nextSyncTime(t), now.addSecs(7140));
}

TEST(SyncConstraints, AreCheckedInOrderWithTheirReasons)
{
    Logger &logger = Logger::get(QStringLiteral("sync-constraints-test"));
    QStringList lines;
    // The subscription is not bound to one logger, so records are filtered by name. The callback
    // refers to the local `lines`, so it has to be removed before the test returns.
    const int subscription = Logger::subscribe([&lines](const LogRecord &record) {
        if (record.loggerName == QLatin1String("sync-constraints-test"))
            lines.append(record.message);
    });
    // The three flags in the middle are the task's own requirements, in the order
    // checkSyncConstraints takes them. An empty `line` means that the log is not checked for that
    // case.
    struct Case
    {
        DeviceConditions conditions;
        bool batteryNotLow, charging, wifi;
        bool allowed;
        QString line;
    };
    const QStringList wifi { "wifi" };
    // Conditions are listed as battery state, save mode, level and connections. A full battery
    // that is not charging fails the charging requirement even at 100 %. The level limit lies
    // between 20, which is refused, and 21, which passes. A connected charger overrides both save
    // mode and a low level. Ethernet counts as wifi. In the last case strings stand in place of
    // the values for readings that failed; the battery readings then hold nothing back, and the
    // connections are not required.
    const std::vector<Case> cases {
        { { BatteryState::full, false, std::optional<int>(100), wifi }, true, true, true, false,
            "Backup not starting, battery not charging" },
        { { BatteryState::charging, true, std::optional<int>(50), wifi }, true, false, true, true,
            "Battery save mode enabled, but charger connected." },
        { { BatteryState::discharging, true, std::optional<int>(50), wifi }, true, false, true, false,
            "Backup not starting, battery save mode enabled." },
        { { BatteryState::discharging, false, std::optional<int>(20), wifi }, true, false, true, false,
            "Backup not starting, battery level: 20" },
        { { BatteryState::discharging, false, std::optional<int>(21), wifi }, true, false, true, true, "" },
        { { BatteryState::charging, false, std::optional<int>(5), wifi }, true, false, true, true,
            "Battery low: 5, but charger connected" },
        { { BatteryState::discharging, false, std::optional<int>(50), QStringList { "mobile" } }, true, false,
            true, false, "Backup not starting, wifi/ethernet not connected" },
        { { BatteryState::discharging, false, std::optional<int>(50), QStringList { "ethernet" } }, true,
            false, true, true, "" },
        { { QString("no upower"), QString("no daemon"), QString("no level"), QStringList {} }, true, false,
            false, true, "no level" },
    };
    // Lines are cleared per case, so a message from an earlier case cannot satisfy a later one.
    // contains() allows further lines beside the expected one.
    for (const Case &c : cases) {
        lines.clear();
        EXPECT_EQ(checkSyncConstraints(logger, c.conditions, c.batteryNotLow, c.charging, c.wifi), c.allowed)
            << c.line.toStdString();
        if (!c.line.isEmpty())
            EXPECT_TRUE(lines.contains(c.line)) << lines.join(" | ").toStdString();
    }
    // Unlike a failed battery reading, a failed connection reading throws when the task requires
    // wifi, so it is not mistaken for being offline.
    DeviceConditions broken;
    broken.connections = QString("NetworkManager is not running");
    EXPECT_THROW(checkSyncConstraints(logger, broken, true, false, true), std::runtime_error);
    Logger::unsubscribe(subscription);
}

TEST_F(SyncSchedulerTest, ConstraintsHoldBackDueTasksAndABadRowHoldsBackNothing)
{
    const SyncTask t = save(task(makeTempDir("src"), "box:dst"));
    // The row is made from a valid task and then altered as raw columns, because SyncTask's mode
    // is an enum and cannot hold the text "mirror".
    SqlRow bad = syncTaskRow(task("/x", "y:z"));
    for (auto &[column, value] : bad)
        if (column == "mode")
            value = QStringLiteral("mirror");
    awaitFuture(table->insertSyncTask(bad));
    // The task leaves its wifi setting unset and is still held back on a mobile connection.
    conditions->conditions.connections = QStringList { QStringLiteral("mobile") };
    awaitFuture(manager->startSyncScheduleAll());
    EXPECT_EQ(runs(t), 0);
    // The clock has not moved since the first call, so the run that follows also shows that a
    // held-back task stays due and that the unreadable row does not stop the others.
    conditions->conditions.connections = QStringList { QStringLiteral("wifi") };
    awaitFuture(manager->startSyncScheduleAll());
    settleRuns();
    EXPECT_EQ(runs(t), 1);
}

TEST_F(SyncSchedulerTest, WatchEventsRunTheStoredTaskOnlyForRealChanges)
{
    // Both tasks watch the same folder and differ in destination and mode, so one file event can
    // be checked against each mode.
    const QString folder = makeTempDir("watched");
    SyncTask copyTask = task(folder, "box:copy");
    copyTask.fileWatcher = true;
    save(copyTask);
    SyncTask syncTask = task(folder, "box:sync", SyncModeRclone::sync);
    syncTask.fileWatcher = true;
    writeFile(folder + "/seed.txt", "s");
    save(syncTask);

    using Kind = FolderWatchEvent::Kind;
    // The two numbers are the runs this one event adds, not totals.
    struct Case
    {
        Kind kind;
        QString name;
        int copyRuns, syncRuns;
    };
    int copyExpected = 0;
    int syncExpected = 0;
    // Partial downloads and hidden names start nothing. A changed file runs both tasks, while a
    // removed one runs only the sync task, since a copy does not carry deletions over. The totals
    // end at 1 and 2.
    for (const Case &c : { Case { Kind::modified, "report.docx.partial", 0, 0 },
             Case { Kind::added, "~a.part", 0, 0 }, Case { Kind::added, ".hidden", 0, 0 },
             Case { Kind::modified, "a.txt", 1, 1 }, Case { Kind::removed, "a.txt", 0, 1 } }) {
        // The events go straight to the manager's handler, so no watcher has to be started for
        // this test.
        awaitFuture(manager->onSyncWatchEvent(copyTask, { c.kind, folder + "/" + c.name }));
        awaitFuture(manager->onSyncWatchEvent(syncTask, { c.kind, folder + "/" + c.name }));
        settleRuns();
        copyExpected += c.copyRuns;
        syncExpected += c.syncRuns;
        EXPECT_EQ(runs(copyTask), copyExpected) << c.name.toStdString();
        EXPECT_EQ(runs(syncTask), syncExpected) << c.name.toStdString();
    }

    // The stored row decides: switched off since the watcher started, or backing off, no run.
    SyncTask off = copyTask;
    off.fileWatcher = false;
    // The event below is still sent with the old task, whose flag is on, so only a look at the
    // stored row can prevent the run.
    awaitFuture(updateSyncTask(*table, copyTask, off));
    awaitFuture(manager->onSyncWatchEvent(copyTask, { Kind::modified, folder + "/b.txt" }));
    settleRuns();
    EXPECT_EQ(runs(copyTask), copyExpected);

    // Three failures give the length of the back-off and the execution time gives its start, so
    // both have to be written to the row.
    awaitFuture(table->markSyncTaskFailed(syncTask.sourceRemote, syncTask.dstRemote, QString("e"), 3));
    awaitFuture(table->markSyncTaskExecuted(syncTask.sourceRemote, syncTask.dstRemote));
    awaitFuture(manager->onSyncWatchEvent(syncTask, { Kind::modified, folder + "/b.txt" }));
    settleRuns();
    EXPECT_EQ(runs(syncTask), syncExpected);
    // After 50 s the back-off for three failures is over. Scheduling was not started in this test,
    // so moving the clock brings no pass that could add runs.
    clock.advance(std::chrono::seconds(50));
    awaitFuture(manager->onSyncWatchEvent(syncTask, { Kind::modified, folder + "/b.txt" }));
    settleRuns();
    EXPECT_EQ(runs(syncTask), syncExpected + 1);
}

TEST_F(SyncSchedulerTest, WatchersFollowTheirTaskThroughEdits)
{
    const QString folder = makeTempDir("photos");
    SyncTask t = task(folder, "box:photos");
    t.fileWatcher = true;
    manager->startSyncWatcher(t);
    ASSERT_TRUE(manager->isWatching(t));
    // The replacement below watches the same folder and overwrites this map entry, so the first
    // flag is copied now.
    const auto first = watches.at(folder).ended;

    // A new destination: the old watcher ends, the new key is watched.
    SyncTask moved = copySyncTask(t, SyncTaskReplacements { .dstRemote = QString("box:elsewhere") });
    manager->replaceSyncWatcher(t, moved);
    EXPECT_TRUE(*first);
    EXPECT_FALSE(manager->isWatching(t));
    EXPECT_TRUE(manager->isWatching(moved));
    EXPECT_EQ(manager->watcherCount(), 1);

    // Switching the watcher off stops it.
    SyncTask off = copySyncTask(moved, SyncTaskReplacements { .fileWatcher = false });
    manager->replaceSyncWatcher(moved, off);
    EXPECT_EQ(manager->watcherCount(), 0);

    // Remote, missing or two-way sources get none.
    for (SyncTask other : { task("box:x", "/y"), task(folder + "/missing", "box:y"),
             task(folder, "box:two", SyncModeRclone::bisync) }) {
        other.fileWatcher = true;
        manager->startSyncWatcher(other);
        EXPECT_FALSE(manager->isWatching(other)) << other.sourceRemote.toStdString();
    }
}

TEST_F(SyncSchedulerTest, EntryChangesRunTheTasksOfTheirRemoteAndFolder)
{
    // The manager matches entries against this remote name, which it gets through currentProfile.
    profile->rcloneRemoteName = QStringLiteral("gdrive");
    // The changed entry is docs/sub/a.txt. It lies under "docs" and under the whole remote, but
    // not under "img". "gdrive2" only shares its first letters with "gdrive" and must not match.
    const SyncTask docs = save(task("gdrive:docs", "/tmp/a"));
    const SyncTask everything = save(task("gdrive:", "/tmp/b"));
    const SyncTask images = save(task("gdrive:img", "/tmp/c"));
    const SyncTask otherRemote = save(task("gdrive2:docs", "/tmp/d"));
    // Here the remote is the destination. A two-way task has to react to changes on that side too.
    const SyncTask twoWay = save(task(makeTempDir("l"), "gdrive:docs", SyncModeRclone::bisync));
    writeFile(twoWay.sourceRemote + "/x", "x");
    // The folder matches, but four failures with the last attempt right now put the task in its
    // back-off.
    SyncTask failing = task("gdrive:docs/sub", "/tmp/e");
    failing.failureCount = 4;
    failing.lastExecuted = manager->now();
    save(failing);

    auto entry = makeFileEntry();
    entry->filePath = QStringLiteral("docs/sub/a.txt");
    awaitFuture(manager->runSyncTasksAffectedByEntry(entry));
    EXPECT_EQ(runs(docs), 1);
    EXPECT_EQ(runs(everything), 1);
    EXPECT_EQ(runs(images), 0);
    EXPECT_EQ(runs(otherRemote), 0);
    EXPECT_EQ(runs(twoWay), 1);
    EXPECT_EQ(runs(failing), 0) << "entry changes respect the back-off";

    // With the flag set only the two-way task runs again. It does so directly after a successful
    // run, so an entry change does not wait for the sync interval.
    awaitFuture(manager->runSyncTasksAffectedByEntry(entry, true));
    EXPECT_EQ(runs(docs), 1) << "copy tasks are skipped when only mirroring counts";
    EXPECT_EQ(runs(twoWay), 2);
}
