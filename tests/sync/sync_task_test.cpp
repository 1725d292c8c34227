// The task record: its stored form, derived identities, back-off and the job's arguments.
#include "rclone/remotes/managed_remote_names.h"
#include "sync/sync_job.h"
#include "sync/sync_task.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

// Exercises the sync task record and the job arguments derived from it as plain values; no job is
// started. A task is turned into a stored row and read back, then keys, ids, retry delays, copies,
// filter rules, arguments and message texts are computed from it. The tests begin with the same
// one-way task or the row made from it and change just the fields under test, so a failed
// expectation points at those fields. Both helpers return fresh values, and no state passes from
// one test to the next.
SyncTask sampleTask()
{
    SyncTask task;
    task.sourceRemote = QStringLiteral("/data/photos");
    task.dstRemote = QStringLiteral("box:backup/photos");
    task.mode = SyncModeRclone::sync;
    return task;
}

// The row comes from the writer itself, so every key is valid until a test spoils one. The 90
// second interval gives a known number to look for in it.
QVariantMap storedRow()
{
    SyncTask task = sampleTask();
    task.syncEvery = std::chrono::seconds(90);
    return syncTaskToJson(task);
}

} // namespace

TEST(SyncTaskRecord, RoundTripsEveryStoredKeyAndNeverTheResyncRequest)
{
    SyncTask task = sampleTask();
    task.sourceAccountType = QStringLiteral("rclone");
    task.conflict = false;
    task.syncEvery = std::chrono::seconds(3600);
    task.bisyncMaxDelete = 30;
    task.enabled = false;
    task.lastExecuted = QDateTime(QDate(2026, 3, 1), QTime(10, 20, 30, 400), Qt::UTC);
    task.lastSynced = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    task.error = QStringLiteral("boom");
    task.failureCount = 2;
    task.fileFilter = QStringLiteral("- *.tmp");
    task.fileWatcher = true;
    task.onlyWifi = false;
    task.onlyBatteryNotLow = true;
    // Set on purpose so that the test can show it is left out of the row: the read record must
    // equal the task with this field reset.
    task.resyncRequested = true;

    const QVariantMap row = syncTaskToJson(task);
    // Pins the number of stored keys. Storing one more field, the resync request included, would
    // make this 19.
    EXPECT_EQ(row.size(), 18);
    EXPECT_EQ(row.value("mode").toString(), "sync");
    EXPECT_EQ(row.value("lastExecuted").toString(), "2026-03-01T10:20:30.400Z");
    // An optional flag that was never set is null in the row, which keeps it apart from conflict
    // or onlyWifi, set to false above.
    EXPECT_TRUE(row.value("onlyWhileCharging").isNull());

    SyncTask expected = task;
    expected.resyncRequested.reset();
    const SyncTask back = syncTaskFromJson(row);
    EXPECT_EQ(back.lastExecuted->toMSecsSinceEpoch(), task.lastExecuted->toMSecsSinceEpoch());
    // Both times are taken over from the read record, so the whole-record comparison below turns
    // on the remaining fields. The instant of lastExecuted was compared just before.
    expected.lastExecuted = back.lastExecuted;
    expected.lastSynced = back.lastSynced;
    EXPECT_EQ(back, expected);
}

TEST(SyncTaskRecord, StoredFlagsIntervalsAndTimesReadAsBefore)
{
    QVariantMap row = storedRow();
    EXPECT_EQ(row.value("syncEverySeconds").toLongLong(), 90);
    // Flags may be stored as numbers: 1 reads as true and 0 as false.
    row["enabled"] = 1;
    // Null and 0 must stay apart for an optional flag: null leaves it unset, while 0 below gives a
    // definite false.
    row["onlyWifi"] = QVariant();
    row["onlyWhileCharging"] = 0;
    row["fileWatcher"] = QStringLiteral("1");
    row["lastSynced"] = QStringLiteral("2024-05-01T12:00:00");
    SyncTask task = syncTaskFromJson(row);
    EXPECT_TRUE(task.enabled);
    EXPECT_FALSE(task.onlyWifi.has_value());
    EXPECT_EQ(task.onlyWhileCharging, std::optional<bool>(false));
    EXPECT_FALSE(task.fileWatcher) << "the text \"1\" is no flag";
    // A zone-less time from an older row is local time.
    EXPECT_EQ(*task.lastSynced, QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::LocalTime));

    // Text in a flag column reads as false without an exception, unlike a text failureCount, which
    // fails the whole read in the next test.
    row["enabled"] = QStringLiteral("1");
    EXPECT_FALSE(syncTaskFromJson(row).enabled);
    // A null interval is accepted by the reader; syncInterval then supplies the default of 8
    // hours.
    row["syncEverySeconds"] = QVariant();
    EXPECT_EQ(syncInterval(syncTaskFromJson(row)), std::chrono::hours(8));
}

TEST(SyncTaskRecord, ValuesOfAnotherTypeOrAnUnknownModeFailTheRead)
{
    // Each pair spoils one key: an unknown mode text, a mode as number, a null source, a count as
    // text and an error as number.
    for (const auto &[key, value] : std::vector<std::pair<QString, QVariant>> { { "mode", "mirror" },
             { "mode", 3 }, { "sourceRemote", QVariant() }, { "failureCount", "2" }, { "error", 5 } }) {
        // A new row on each pass keeps the previous bad value from causing the throw credited to
        // this key.
        QVariantMap row = storedRow();
        row[key] = value;
        EXPECT_THROW(syncTaskFromJson(row), SyncTaskFormatError) << key.toStdString();
    }
}

TEST(SyncTaskRecord, KeysIdsAndNotificationIds)
{
    SyncTask a = sampleTask();
    SyncTask b = a;
    b.mode = SyncModeRclone::copy;
    EXPECT_EQ(syncTaskKey(a).size(), 64);
    EXPECT_NE(syncTaskKey(a), syncTaskKey(b));
    // The id is "sync-" and the first 20 of the key's 64 characters, 25 characters in all.
    EXPECT_EQ(syncTaskId(a), "sync-" + syncTaskKey(a).left(20));
    // Interval and filter are not part of the identity, so editing them keeps the key and the id
    // made from it. Mode and destination are part of it: changing either gives another key.
    SyncTask c = a;
    c.syncEvery = std::chrono::seconds(5);
    c.fileFilter = "x";
    EXPECT_EQ(syncTaskKey(a), syncTaskKey(c));
    c.dstRemote += "x";
    EXPECT_NE(syncTaskKey(a), syncTaskKey(c));

    // MD5("") = d41d8cd98f00b204...: the first 8 bytes' low 31 bits.
    EXPECT_EQ(syncNotificationId(QString()), int(0xd41d8cd98f00b204ULL % (1ULL << 31)));
    // The remainder by 2^31 lies between 0 and 2147483647, so it fits an int and is never
    // negative.
    EXPECT_GE(syncNotificationId(syncTaskKey(a)), 0);
    // The explicit length matters because the first byte is zero and would end a C string. A
    // leading zero byte is kept as a leading "0" digit.
    EXPECT_EQ(encodeBase62(QByteArray("\x00\x01", 2)), "01");
}

TEST(SyncTaskRecord, BackoffGrowsWithTheSquareOfTheFailures)
{
    const QDateTime now(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    SyncTask task = sampleTask();
    // The task ran 3 seconds before now but has no failure count. That means no delay, and the
    // next try is now itself.
    task.lastExecuted = now.addSecs(-3);
    EXPECT_EQ(syncRetryBackoff(task, now).delay.count(), 0);
    EXPECT_EQ(syncRetryBackoff(task, now).nextTry, now);
    // The delay is 5 * (n * n + 1) seconds: n = 3 gives 5 * 10 = 50 and n = 10 gives 5 * 101 =
    // 505. A count of 0 is not the same as no count, since it still waits 5 seconds.
    for (const auto &[n, seconds] :
        std::vector<std::pair<int, int>> { { 0, 5 }, { 1, 10 }, { 2, 25 }, { 3, 50 }, { 10, 505 } }) {
        task.failureCount = n;
        EXPECT_EQ(syncRetryBackoff(task, now).delay.count(), seconds);
        // The wait runs from the last execution, not from now. With n = 0 the next try is 5
        // seconds after a run 3 seconds ago, so 2 seconds from now.
        EXPECT_EQ(syncRetryBackoff(task, now).nextTry, task.lastExecuted->addSecs(seconds));
    }
    EXPECT_EQ(formatSyncDelay(std::chrono::seconds(50)), "0:00:50.000000");
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds. Hours are not padded, minutes and seconds
    // have two digits, and the fraction has six.
    EXPECT_EQ(formatSyncDelay(std::chrono::seconds(3725)), "1:02:05.000000");
}

TEST(SyncTaskRecord, CopyKeepsTheOutcomeAndReplacesOnlyWhatIsGiven)
{
    SyncTask task = sampleTask();
    task.error = "e";
    task.failureCount = 4;
    task.onlyWifi = true;
    task.resyncRequested = true;
    SyncTaskReplacements r;
    r.sourceRemote = "/other";
    // An empty value given as a replacement differs from no replacement at all: the copy's flag
    // becomes unset although the source has true. Fields of r left alone, such as the destination,
    // keep the source's value.
    r.onlyWifi = std::optional<bool>();
    const SyncTask copy = copySyncTask(task, r);
    EXPECT_EQ(copy.sourceRemote, "/other");
    EXPECT_EQ(copy.dstRemote, task.dstRemote);
    EXPECT_FALSE(copy.onlyWifi.has_value());
    EXPECT_EQ(copy.error, task.error);
    EXPECT_EQ(copy.failureCount, 4);
    // The resync request belongs to the task it was made on, so a copy starts without it, while
    // the error and failure count go along.
    EXPECT_FALSE(copy.resyncRequested.has_value());
    // Two-way mode has no operation type, so a caller must tell it apart before asking for one.
    EXPECT_THROW(operationTypeForMode(SyncModeRclone::bisync), std::invalid_argument);
    EXPECT_EQ(operationTypeForMode(SyncModeRclone::move), EntryOperationKind::move);
}

TEST(SyncJob, PathsSplitAtTheFirstColonOnly)
{
    struct Case
    {
        QString path, remote, part;
    };
    // A leading slash means the local remote "/" and is removed from the path; otherwise the first
    // colon divides, and later colons stay in the path. A drive letter is therefore split off like
    // a remote name, and "box:" has an empty path.
    for (const Case &c :
        { Case { "/home/a/b", "/", "home/a/b" }, Case { "box:docs/x:y:z", "box", "docs/x:y:z" },
            Case { "box:", "box", "" }, Case { "C:\\Users\\a", "C", "\\Users\\a" } }) {
        EXPECT_EQ(splitSyncPath(c.path).remote, c.remote);
        EXPECT_EQ(splitSyncPath(c.path).path, c.part);
    }
    // With neither a leading slash nor a colon there is no remote to take, so the split throws
    // instead of guessing one.
    EXPECT_THROW(splitSyncPath("nocolon"), SyncPathError);
}

TEST(SyncJob, FilterLinesKeepInnerBlanksAndTurnNegationsIntoIncludes)
{
    const QString text = QStringLiteral(
        "  # comment\n\n+ keep/**\n*.tmp,\nmy file.txt\n   \n- .git/**\n!important.tmp\r\n-x\nbuild/");
    EXPECT_EQ(syncFilterRules(text),
        (QStringList {
            "+ important.tmp", "+ keep/**", "- *.tmp", "- my file.txt", "- .git/**", "- x", "- build/**" }));
    // No filter, and a filter of blanks and comments only, both end as an empty list.
    EXPECT_TRUE(syncFilterRules(std::nullopt).isEmpty());
    EXPECT_TRUE(syncFilterRules(QStringLiteral("\n  \n# only")).isEmpty());
}

TEST(SyncJob, ArgumentsCarryTheFilterButDeleteExcludedOnlyWhenAsked)
{
    SyncTask task = sampleTask();
    task.fileFilter = QStringLiteral("- *.tmp");
    SyncJobArguments args = syncJobArguments(task);
    EXPECT_FALSE(args.twoWay);
    EXPECT_EQ(args.srcRemote, "/");
    EXPECT_EQ(args.srcPath, "data/photos");
    EXPECT_EQ(args.dstRemote, "box");
    EXPECT_EQ(args.dstPath, "backup/photos");
    EXPECT_EQ(args.operationType, "sync");
    // The group is the task key, so it stays the same when only the filter or interval is edited.
    EXPECT_EQ(args.group, syncTaskKey(task));
    EXPECT_EQ(args.filter->value("FilterRule").toArray(), QJsonArray { "- *.tmp" });
    EXPECT_FALSE(args.filter->contains("DeleteExcluded"));
    EXPECT_EQ(args.maxDeletePercent, std::optional<int>(50)) << "one-way sync has the delete guard too";

    // The wish to delete excluded files is kept inside the filter text, and syncJobArguments turns
    // it into an option. Taking the directive out again gives back the original text exactly.
    task.fileFilter = withDeleteExcludedDirective(*task.fileFilter, true);
    EXPECT_TRUE(syncJobArguments(task).filter->value("DeleteExcluded").toBool());
    EXPECT_EQ(withDeleteExcludedDirective(*task.fileFilter, false), "- *.tmp");

    // The filter still holds the directive here, which shows that two-way mode ignores it.
    task.mode = SyncModeRclone::bisync;
    task.bisyncMaxDelete = 70;
    args = syncJobArguments(task);
    EXPECT_TRUE(args.twoWay);
    EXPECT_FALSE(args.filter->contains("DeleteExcluded"));
    EXPECT_FALSE(args.resync);
    EXPECT_TRUE(args.resilient);
    EXPECT_EQ(args.maxDeletePercent, std::optional<int>(70));
    // The two flags exclude each other: a requested resync turns resilient off.
    task.resyncRequested = true;
    EXPECT_TRUE(syncJobArguments(task).resync);
    EXPECT_FALSE(syncJobArguments(task).resilient);

    // The limit of 70 is still set on the task, but copy mode passes no delete limit on.
    task.mode = SyncModeRclone::copy;
    EXPECT_FALSE(syncJobArguments(task).maxDeletePercent.has_value());
}

TEST(SyncJob, FailureTextsAndDescriptions)
{
    // The flag alone selects this text, whatever the message is. With it false the message is
    // searched for known phrases, and one without any is returned unchanged, prefix included.
    EXPECT_TRUE(syncFailureMessage("x", true).startsWith("Not deleting files as there were IO errors."));
    EXPECT_TRUE(syncFailureMessage("Exception: bisync aborted", false).startsWith("Two-way sync failed."));
    EXPECT_TRUE(
        syncFailureMessage("didn't find section in config file", false).startsWith("Missing sync config"));
    EXPECT_EQ(syncFailureMessage("Exception: other", false), "Exception: other");
    EXPECT_TRUE(isSyncCancelText("x: RequestCanceled: request context canceled"));

    SyncTask task = sampleTask();
    EXPECT_EQ(syncDescription(task), "sync from /data/photos to box:backup/photos");
    task.mode = SyncModeRclone::bisync;
    EXPECT_EQ(syncDescription(task), "two-way sync between /data/photos and box:backup/photos");
    // The lock path is found in two forms of error text: after "prior lock file found:" and
    // between the quotes of a deletefile command, where it may hold a blank.
    task.error = QStringLiteral("Exception: prior lock file found: /c/rclone/bisync/a_b.lck");
    EXPECT_EQ(bisyncLockFilePath(task), std::optional<QString>("/c/rclone/bisync/a_b.lck"));
    task.error = QStringLiteral("run: rclone deletefile \"/c/x y.lck\" to unlock");
    EXPECT_EQ(bisyncLockFilePath(task), std::optional<QString>("/c/x y.lck"));
    // The error still names a lock file, but one-way modes give no path.
    task.mode = SyncModeRclone::sync;
    EXPECT_FALSE(bisyncLockFilePath(task).has_value());
}

TEST(SyncJob, EntryChangesMatchWholeRemoteNamesAndSegments)
{
    auto task = [](QString source, QString destination, SyncModeRclone mode) {
        SyncTask t;
        t.sourceRemote = source;
        t.dstRemote = destination;
        t.mode = mode;
        return t;
    };
    const auto copy = SyncModeRclone::copy;
    const auto two = SyncModeRclone::bisync;
    struct Case
    {
        SyncTask task;
        QString entry;
        bool onlyMirroring;
        bool affected;
    };
    // A copy reacts to changes below its source, and a remote root covers every entry. Whole names
    // count, so neither "docs2" nor "gdrive2" matches by its beginning. A change at the
    // destination matters to two-way mode but not to copy, and onlyMirroring leaves copy out while
    // keeping sync.
    for (const Case &c : {
             Case { task("gdrive:docs", "/l", copy), "docs/a.txt", false, true },
             Case { task("gdrive:", "/l", copy), "img/a.png", false, true },
             Case { task("gdrive:img", "/l", copy), "docs/a.txt", false, false },
             Case { task("gdrive:docs", "/l", copy), "docs2/a.txt", false, false },
             Case { task("gdrive2:docs", "/l", copy), "docs/a.txt", false, false },
             Case { task("/l", "gdrive:docs", two), "docs/a.txt", false, true },
             Case { task("/l", "gdrive:docs", copy), "docs/a.txt", false, false },
             Case { task("gdrive:docs", "/l", copy), "docs/a.txt", true, false },
             Case { task("gdrive:docs", "/l", SyncModeRclone::sync), "docs/a.txt", true, true },
         }) {
        EXPECT_EQ(isSyncTaskAffectedByEntry(c.task, "gdrive:", c.entry, c.onlyMirroring), c.affected)
            << c.task.sourceRemote.toStdString() << " " << c.task.dstRemote.toStdString() << " "
            << c.entry.toStdString();
    }
}
