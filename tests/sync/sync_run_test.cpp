// Sync runs against the real daemon (rclone rcd) with local, crypt-over-local and s3 (s3rver)
// remotes; outcomes checked with the rclone command line.
#include "core/util/await_future.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/operations/rclone_operations.h"
#include "rclone/remotes/rclone_remote_config.h"
#include "rclone_test_remotes.h"
#include "support/s3rver_peer.h"
#include "support/test_env.h"
#include "sync/sync_manager.h"
#include "sync/sync_notifier.h"
#include "sync/sync_tasks_model.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Keeps notifications in the order they came, so that tests can check what was announced and what
// was taken down.
class RecordingNotifier : public SyncNotifier
{
public:
    void show(const QString &title, int id) override { shown.append({ title, id }); }
    void cancel(int id) override { cancelled.append(id); }
    QList<std::pair<QString, int>> shown;
    QList<int> cancelled;
};

// The three remotes are set up once and shared by the whole suite, so tests use different paths
// below them. The table, model, manager and notifier are new for each test.
class SyncRunTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        qunsetenv("AWS_CA_BUNDLE");
        plain = makeFolderRemote(QStringLiteral("plain"));
        vault = makeCryptRemote(QStringLiteral("vault"), QStringLiteral("correct horse"));
        S3rverPeer &peer = S3rverPeer::shared();
        bucket = peer.createUniqueBucket(QStringLiteral("sync"));
        // Path-style addressing puts the bucket's name in the path, so tests write
        // bucket:<name>/folder, where "bucket" is the remote and the member bucket holds the name.
        rcloneConfigCreate(getRcloneBridge(), QStringLiteral("bucket"), QStringLiteral("s3"),
            QJsonObject { { "provider", "Other" }, { "access_key_id", peer.accessKey() },
                { "secret_access_key", peer.secretKey() }, { "endpoint", peer.endpoint() },
                { "region", "us-east-1" }, { "force_path_style", "true" } });
    }

    void SetUp() override
    {
        // A new folder for each table keeps saved tasks from reaching the next test.
        table = std::make_unique<SyncSettingsTable>(SyncSettingsTable::syncTasks(makeTempDir("support")));
        model = std::make_unique<SyncTasksModel>(*table);
        SyncManagerServices services;
        // The manager shares this notifier with the fixture, which reads the recorded calls after
        // a run.
        services.notifier = notifier;
        manager = std::make_unique<SyncManager>(*table, model.get(), services);
    }

    SyncTask task(const QString &source, const QString &destination, SyncModeRclone mode)
    {
        SyncTask t;
        t.sourceRemote = source;
        t.dstRemote = destination;
        t.mode = mode;
        return t;
    }

    // Inserts the row and returns the task as it was passed in, not as it was stored; use stored()
    // to see what a run has written.
    SyncTask saved(const SyncTask &t)
    {
        awaitFuture(insertSyncTask(*table, t));
        return t;
    }

    // Finds the row by its source and destination alone, so a test should not save two tasks with
    // the same pair. Without a match the test fails and gets a default task.
    SyncTask stored(const SyncTask &t)
    {
        for (const SyncTask &row : awaitFuture(readSyncTasks(*table)))
            if (row.sourceRemote == t.sourceRemote && row.dstRemote == t.dstRemote)
                return row;
        ADD_FAILURE() << "no row for " << t.sourceRemote.toStdString();
        return {};
    }

    // Waits for the run to end. A failed sync does not show here but in the stored row and in the
    // notifications.
    void run(const SyncTask &t, bool force = false) { awaitFuture(manager->runSyncTask(t, force)); }

    // The local folder behind the remote "plain:", which lets tests prepare or change that side
    // directly on disk.
    static inline QString plain;
    static inline QString vault;
    static inline QString bucket;
    std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
    // Members are destroyed in reverse order: the manager goes before the model and the table it
    // was built on.
    std::unique_ptr<SyncSettingsTable> table;
    std::unique_ptr<SyncTasksModel> model;
    std::unique_ptr<SyncManager> manager;
};

// Names may contain slashes, since writeFile creates the folders; an empty list gives an empty
// folder.
QString localTree(const QString &hint, const QList<std::pair<QString, QByteArray>> &files)
{
    const QString dir = makeTempDir(hint);
    for (const auto &[name, data] : files)
        writeFile(dir + u'/' + name, data);
    return dir;
}

} // namespace

TEST_F(SyncRunTest, CopyToCryptRecordsSuccessAndAnnouncesTheRun)
{
    const QString source
        = localTree("photos", { { "a.jpg", "alpha" }, { "sub/b.jpg", "beta" }, { "skip.tmp", "t" } });
    SyncTask t = task(source, QStringLiteral("vault:photos"), SyncModeRclone::copy);
    // The filter names what to leave out: skip.tmp must not reach the vault.
    t.fileFilter = QStringLiteral("*.tmp");
    t = saved(t);
    run(t);

    // Listed through the crypt remote, so the names appear decrypted; the folder sub is an entry
    // of its own.
    EXPECT_EQ(
        daemonCli().listPaths(QStringLiteral("vault:photos")), (QStringList { "a.jpg", "sub", "sub/b.jpg" }));
    // The stored files are encrypted and check against the plain source.
    EXPECT_EQ(daemonCli().run({ "cryptcheck", source, "vault:photos", "--exclude", "*.tmp" }).exitCode, 0);
    const SyncTask after = stored(t);
    EXPECT_TRUE(after.lastSynced.has_value());
    EXPECT_TRUE(after.lastExecuted.has_value());
    EXPECT_FALSE(after.error.has_value());
    EXPECT_FALSE(after.failureCount.has_value());
    // A successful run shows one notification, at its start.
    ASSERT_EQ(notifier->shown.size(), 1);
    EXPECT_EQ(notifier->shown.first().first, "Starting copy from " + source + " to vault:photos");
    // The same notification is taken down at the end, by the id derived from the task's key.
    EXPECT_EQ(notifier->cancelled, QList<int> { syncNotificationId(syncTaskKey(t)) });
    EXPECT_TRUE(manager->runningSyncKeys().isEmpty());
    EXPECT_EQ(model->tasks().size(), 1);
}

TEST_F(SyncRunTest, SyncToS3KeepsExcludedFilesUnlessAskedAndRemovesWhatTheSourceLacks)
{
    const QString source = localTree("docs", { { "keep.txt", "k" }, { "skip.log", "new log" } });
    const QString destination = QStringLiteral("bucket:") + bucket + QStringLiteral("/docs");
    // Seeds four files that the source lacks. Three of them are ordinary and have to go; old.log
    // matches the task's filter and is at first protected by it.
    daemonCli().run({ "copyto", localTree("seed", { { "x", "stale" } }) + "/x", destination + "/stale.txt" });
    daemonCli().run({ "copyto", localTree("seed", { { "x", "old log" } }) + "/x", destination + "/old.log" });
    daemonCli().run({ "copyto", localTree("seed", { { "x", "1" } }) + "/x", destination + "/one.txt" });
    daemonCli().run({ "copyto", localTree("seed", { { "x", "2" } }) + "/x", destination + "/two.txt" });

    SyncTask t = task(source, destination, SyncModeRclone::sync);
    t.fileFilter = QStringLiteral("*.log");
    // A percentage: 100 lets this run delete stale.txt, one.txt and two.txt, which are most of the
    // destination.
    t.bisyncMaxDelete = 100;
    t = saved(t);
    run(t);
    // The message after << is evaluated only when the check fails, and then the error is set, so
    // reading it is valid.
    EXPECT_FALSE(stored(t).error.has_value()) << stored(t).error->toStdString();
    EXPECT_EQ(daemonCli().listPaths(destination), (QStringList { "keep.txt", "old.log" }))
        << "the excluded old.log stays at the destination";

    // The same task with a directive added to its filter that has excluded files deleted at the
    // destination too.
    SyncTask asked = copySyncTask(t,
        SyncTaskReplacements {
            .fileFilter = std::optional<QString>(withDeleteExcludedDirective(*t.fileFilter, true)) });
    // The remotes stay the same, so stored(t) below still finds the changed row.
    awaitFuture(updateSyncTask(*table, t, asked));
    run(stored(asked));
    EXPECT_FALSE(stored(t).error.has_value()) << stored(t).error->toStdString();
    // Now old.log is gone, while skip.log is still not copied.
    EXPECT_EQ(daemonCli().listPaths(destination), QStringList { "keep.txt" });
}

TEST_F(SyncRunTest, OneWaySyncRefusesToDeleteMoreThanItsLimit)
{
    QList<std::pair<QString, QByteArray>> files;
    for (int i = 0; i < 10; ++i)
        files.append({ QStringLiteral("f%1.txt").arg(i), QByteArray::number(i) });
    const QString destination = localTree("mirror", files);
    // Two of the ten files with the same content, so a mirror would have to delete the other
    // eight.
    const QString source = localTree("few", { files.at(0), files.at(1) });
    // The task keeps its default delete limit, which 8 of 10, or 80 %, exceeds.
    SyncTask t = saved(task(source, destination, SyncModeRclone::sync));
    run(t);

    const SyncTask after = stored(t);
    ASSERT_TRUE(after.error.has_value());
    EXPECT_TRUE(after.error->contains("would delete 8 of 10 files")) << after.error->toStdString();
    EXPECT_EQ(after.failureCount, std::optional<int>(1));
    EXPECT_EQ(QDir(destination).entryList(QDir::Files).size(), 10) << "nothing was deleted";
    EXPECT_EQ(notifier->shown.last().first, "Failed sync from " + source + " to " + destination);
}

TEST_F(SyncRunTest, MissingOrEmptyLocalFoldersStopMirroringRuns)
{
    const QString destination = localTree("target", { { "precious.txt", "p" } });
    // Stands for a mount point with nothing mounted: a plain sync from it would empty the
    // destination.
    const QString emptySource = makeTempDir("unmounted");
    struct Case
    {
        QString source;
        QString destination;
        SyncModeRclone mode;
    };
    // An empty source for sync, a missing source for copy and a missing destination for move.
    for (const Case &c : { Case { emptySource, destination, SyncModeRclone::sync },
             Case { emptySource + "/gone", destination, SyncModeRclone::copy },
             Case { localTree("src", { { "a", "a" } }), emptySource + "/gone", SyncModeRclone::move } }) {
        SyncTask t = task(c.source, c.destination, c.mode);
        // Starting at 2 shows that a failure adds to the count, 2 + 1 = 3, and does not set it to
        // 1.
        t.failureCount = 2;
        saved(t);
        run(t);
        const SyncTask after = stored(t);
        EXPECT_EQ(after.error, std::optional<QString>("Missing local folder")) << c.source.toStdString();
        EXPECT_EQ(after.failureCount, std::optional<int>(3));
        EXPECT_FALSE(after.lastExecuted.has_value()) << "the back-off does not move";
    }
    // These runs stop before the start is announced, and their failure is not announced either.
    EXPECT_TRUE(notifier->shown.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(destination + "/precious.txt"));
}

TEST_F(SyncRunTest, FailuresAreStoredWithTheirMessageAndCounted)
{
    const QString source = localTree("any", { { "a", "a" } });
    // No remote of this name is configured, so the run fails for lack of its config.
    SyncTask t = saved(task(source, QStringLiteral("nosuchremote:x"), SyncModeRclone::copy));
    run(t);
    SyncTask after = stored(t);
    EXPECT_TRUE(after.error->startsWith("Missing sync config")) << after.error->toStdString();
    EXPECT_EQ(after.failureCount, std::optional<int>(1));
    // The stored row is passed on, with its count of 1, so that the second failure makes it 2.
    run(after);
    EXPECT_EQ(stored(t).failureCount, std::optional<int>(2));

    // Disabled tasks run only when forced.
    SyncTask disabled = saved(task(source, QStringLiteral("plain:forced"), SyncModeRclone::copy));
    // Set only after saving, so the row itself stays enabled: the task handed to the manager
    // decides whether it runs.
    disabled.enabled = false;
    run(disabled);
    EXPECT_FALSE(stored(disabled).lastExecuted.has_value());
    run(disabled, true);
    EXPECT_TRUE(stored(disabled).lastSynced.has_value());
}

TEST_F(SyncRunTest, TwoWaySyncStartsWithResyncAndThenCarriesChangesBothWays)
{
    const QString left = localTree("left", { { "a.txt", "a" }, { "shared.txt", "s" } });
    // Creates the right side on disk as an empty folder before the first run.
    QDir(plain).mkpath(QStringLiteral("right"));
    const QString right = QStringLiteral("plain:right");
    SyncTask t = task(left, right, SyncModeRclone::bisync);
    t = saved(t);
    SyncTask first = t;
    // rclone's bisync needs a resync first, to record the listings it later compares with. The
    // flag is set only on this copy; the row was saved without it, so later runs from stored(t)
    // are ordinary ones.
    first.resyncRequested = true;
    run(first);
    ASSERT_FALSE(stored(t).error.has_value()) << stored(t).error->toStdString();
    EXPECT_TRUE(daemonCli().same(left, right));

    // One new file on each side: the next run has to copy in both directions.
    writeFile(left + "/from-left.txt", "L");
    daemonCli().run({ "copyto", localTree("r", { { "x", "R" } }) + "/x", right + "/from-right.txt" });
    run(stored(t));
    ASSERT_FALSE(stored(t).error.has_value()) << stored(t).error->toStdString();
    // Equal trees show that from-left.txt went over; the next check shows the way back.
    EXPECT_TRUE(daemonCli().same(left, right));
    EXPECT_TRUE(QFileInfo::exists(left + "/from-right.txt"));
}

TEST_F(SyncRunTest, TwoWaySyncCarriesDeletionsWithinItsLimitAndStopsBeyondIt)
{
    QList<std::pair<QString, QByteArray>> files;
    for (int i = 0; i < 4; ++i)
        files.append({ QStringLiteral("f%1.txt").arg(i), QByteArray::number(i) });
    const QString left = localTree("left", files);
    QDir(plain).mkpath(QStringLiteral("deletes"));
    const QString right = QStringLiteral("plain:deletes");
    SyncTask t = task(left, right, SyncModeRclone::bisync);
    // Read as a percentage of the files known from the last run.
    t.bisyncMaxDelete = 50;
    t = saved(t);
    SyncTask first = t;
    first.resyncRequested = true;
    run(first);
    ASSERT_FALSE(stored(t).error.has_value()) << stored(t).error->toStdString();

    // One of four (25 %) goes over to the other side.
    ASSERT_TRUE(QFile::remove(left + "/f0.txt"));
    run(stored(t));
    ASSERT_FALSE(stored(t).error.has_value()) << stored(t).error->toStdString();
    // This run also renews the listings, so the next deletions are measured against three files,
    // not four.
    EXPECT_EQ(daemonCli().listPaths(right), (QStringList { "f1.txt", "f2.txt", "f3.txt" }));

    // Two of three (67 %) is beyond the limit: nothing is deleted on the other side.
    ASSERT_TRUE(QFile::remove(left + "/f1.txt"));
    ASSERT_TRUE(QFile::remove(left + "/f2.txt"));
    run(stored(t));
    const SyncTask after = stored(t);
    ASSERT_TRUE(after.error.has_value());
    EXPECT_TRUE(after.error->contains("too many deletes (2 of 3 files on Path1)"))
        << after.error->toStdString();
    // The left side now holds only f3.txt, yet the right keeps its three files.
    EXPECT_EQ(daemonCli().listPaths(right), (QStringList { "f1.txt", "f2.txt", "f3.txt" }));
}

TEST_F(SyncRunTest, StoppingTheGroupCancelsTheRunWithoutAFailure)
{
    const QString source = localTree("big", {});
    // At the 64 KiB/s set below, 4 MiB take about 64 seconds, longer than the 30 seconds the loop
    // may wait, so the transfer is still going when it is stopped.
    writeFile(source + "/big.bin", QByteArray(4 * 1024 * 1024, 'x'));
    SyncTask t = saved(task(source, QStringLiteral("plain:slow"), SyncModeRclone::copy));
    // The limit holds for the whole daemon, which other tests use too; it is lifted again once the
    // run has ended.
    callRcloneRpc(getRcloneBridge(), "core/bwlimit", QJsonObject { { "rate", "64k" } });
    // Not awaited yet, since the run has to be stopped while it is under way.
    QFuture<void> running = manager->runSyncTask(t);
    // Wait until rclone reports the group's transfer, then stop it.
    QElapsedTimer clock;
    clock.start();
    bool transferring = false;
    while (!transferring && clock.elapsed() < 30000) {
        // The run's statistics group is named by the task's key, the same key that stopSyncGroup
        // takes.
        const RcloneRpcResult stats
            = callRcloneRpc(getRcloneBridge(), "core/stats", QJsonObject { { "group", syncTaskKey(t) } });
        // A missing "transferring" entry reads as an empty array, so the loop goes on until a file
        // is moving.
        transferring = !stats.reply.value("transferring").toArray().isEmpty();
        // Lets the manager's own queued work go on between two queries.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_TRUE(transferring);
    EXPECT_TRUE(manager->isRunning(t));
    // Stop first, then await the run; the other way round, the wait would last until the whole
    // file was copied.
    awaitFuture(manager->stopSyncGroup(syncTaskKey(t)));
    awaitFuture(running);
    callRcloneRpc(getRcloneBridge(), "core/bwlimit", QJsonObject { { "rate", "off" } });

    // A stopped run counts as executed but not as synced, and leaves neither an error nor a
    // failure count.
    const SyncTask after = stored(t);
    EXPECT_FALSE(after.error.has_value()) << after.error->toStdString();
    EXPECT_FALSE(after.failureCount.has_value());
    EXPECT_TRUE(after.lastExecuted.has_value());
    EXPECT_FALSE(after.lastSynced.has_value());
    EXPECT_FALSE(manager->isRunning(t));
    EXPECT_EQ(notifier->shown.size(), 1) << "no failure notification";
}
