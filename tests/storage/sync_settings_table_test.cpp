/*
 * Checks the stored sync tasks: the schema of new files, the upgrade of old ones, and the inserts,
 * updates, marks and queries on a task. A task is identified by its source and destination
 * remotes, and the tests rely on that pair throughout. They write through SyncSettingsTable, await
 * the future, then mostly read the file back with the sqlite helper, so a mistake in the class's
 * own reading cannot hide one in its writing. The media backup table uses the same class with
 * fewer columns.
 */
#include "storage/storage_error.h"
#include "storage/sync_settings_table.h"

#include "storage_test_util.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// The column order of a freshly made file. Upgraded files hold the same columns in another order,
// so they are compared with this list as a set.
const QStringList kSyncColumns { "sourceRemote text", "sourceAccountType text", "dstRemote text",
    "dstAccountType text", "mode text", "lastExecuted text", "lastSynced text", "syncEverySeconds integer",
    "bisyncMaxDelete integer", "enabled integer", "conflict tinyint unsigned", "error text",
    "failureCount integer", "fileFilter text", "fileWatcher integer", "onlyWifi integer",
    "onlyWhileCharging integer", "onlyBatteryNotLow integer", "created_at text", "updated_at text" };

// The table as version 1 made it.
const char kVersion1Table[]
    = "create table sync_settings (sourceRemote TEXT NOT NULL, dstRemote TEXT NOT NULL, \"mode\" text NOT "
      "NULL, "
      "\"lastSynced\" text, \"enabled\" INTEGER NOT NULL DEFAULT 1, conflict tinyint unsigned, error text, "
      "created_at text, updated_at text, PRIMARY KEY (sourceRemote, dstRemote));";

// Builds a complete row apart from created_at and updated_at. An empty QVariant is stored as NULL,
// meaning unset, which the tests tell apart from 0: onlyWifi is unset here while onlyBatteryNotLow
// is 0.
SqlRow task(
    const QString &source, const QString &destination, const QString &mode = "copy", bool enabled = true)
{
    return {
        { "sourceRemote", source },
        { "sourceAccountType", "rclone" },
        { "dstRemote", destination },
        { "dstAccountType", "external_s3" },
        { "mode", mode },
        { "conflict", 0 },
        { "syncEverySeconds", 3600 },
        { "bisyncMaxDelete", QVariant() },
        { "enabled", enabled ? 1 : 0 },
        { "lastExecuted", QVariant() },
        { "lastSynced", QVariant() },
        { "error", QVariant() },
        { "failureCount", QVariant() },
        { "fileFilter", "- *.tmp" },
        { "fileWatcher", 1 },
        { "onlyWifi", QVariant() },
        { "onlyWhileCharging", QVariant() },
        { "onlyBatteryNotLow", 0 },
    };
}

class SyncSettingsTest : public ::testing::Test
{
protected:
    QString supportDir = makeTempDir("support");
    // Built from supportDir, so it has to be declared after it.
    SyncSettingsTable table = SyncSettingsTable::syncTasks(supportDir);
    QString path() const { return supportDir + "/sync-settings-r_1.sql"; }
};

} // namespace

TEST_F(SyncSettingsTest, ANewFileHasEveryColumnAtVersion8)
{
    // The query finishes only after the file has been opened and its table made, so the schema can
    // be read next.
    await(table.querySyncTasks());
    EXPECT_EQ(tableColumns(path(), "sync_settings"), kSyncColumns);
    EXPECT_EQ(userVersion(path()), 8);
    // Both columns belong to the primary key, so neither remote alone has to be unique.
    EXPECT_EQ(
        sqlite(path(), "select group_concat(name) from pragma_table_info('sync_settings') where pk > 0;"),
        "sourceRemote,dstRemote");
    EXPECT_EQ(
        sqlite(path(), "select dflt_value from pragma_table_info('sync_settings') where name = 'enabled';"),
        "1");
}

// Builds files as versions 1, 5 and 7 left them, opens each through the class and checks that the
// upgrade adds what is missing, keeps the row and ends at version 8.
TEST(SyncSettingsUpgrade, OldFilesGainExactlyTheMissingColumns)
{
    struct Case
    {
        int version;
        QString fixture;
        QStringList columns;
    };
    const QStringList v1 { "sourceRemote text", "dstRemote text", "mode text", "lastSynced text",
        "enabled integer", "conflict tinyint unsigned", "error text", "created_at text", "updated_at text" };
    // Brings the 9 columns of version 1 to the 14 of version 5.
    const QString v5Alters = "ALTER TABLE sync_settings ADD syncEverySeconds integer null; ALTER TABLE "
                             "sync_settings ADD bisyncMaxDelete integer null; "
                             "ALTER TABLE sync_settings ADD lastExecuted text; ALTER TABLE sync_settings ADD "
                             "failureCount integer null; "
                             "ALTER TABLE sync_settings ADD fileFilter text null;";
    // Version 7 has 18 of the 20 columns and lacks only the two account types.
    const QString v7Alters = v5Alters
        + " ALTER TABLE sync_settings ADD fileWatcher integer null; ALTER TABLE sync_settings ADD onlyWifi "
          "integer null; "
          "ALTER TABLE sync_settings ADD onlyWhileCharging integer null; ALTER TABLE sync_settings ADD "
          "onlyBatteryNotLow integer null;";
    // The three expected lists are equal. SQLite appends added columns, and the upgrade adds them
    // in the same order as the fixtures do, so the starting version leaves no trace in the final
    // order.
    const QList<Case> cases {
        { 1, "",
            v1
                + QStringList { "syncEverySeconds integer", "bisyncMaxDelete integer", "lastExecuted text",
                    "failureCount integer", "fileFilter text", "fileWatcher integer", "onlyWifi integer",
                    "onlyWhileCharging integer", "onlyBatteryNotLow integer", "sourceAccountType text",
                    "dstAccountType text" } },
        { 5, v5Alters,
            v1
                + QStringList { "syncEverySeconds integer", "bisyncMaxDelete integer", "lastExecuted text",
                    "failureCount integer", "fileFilter text", "fileWatcher integer", "onlyWifi integer",
                    "onlyWhileCharging integer", "onlyBatteryNotLow integer", "sourceAccountType text",
                    "dstAccountType text" } },
        { 7, v7Alters,
            v1
                + QStringList { "syncEverySeconds integer", "bisyncMaxDelete integer", "lastExecuted text",
                    "failureCount integer", "fileFilter text", "fileWatcher integer", "onlyWifi integer",
                    "onlyWhileCharging integer", "onlyBatteryNotLow integer", "sourceAccountType text",
                    "dstAccountType text" } },
    };
    for (const Case &c : cases) {
        const QString supportDir = makeTempDir("support");
        const QString path = supportDir + "/sync-settings-r_1.sql";
        // The file must be finished, version number included, before the class opens it. The arg()
        // call applies to the last literal only, and the row leaves enabled to its default of 1.
        sqlite(path,
            QString::fromLatin1(kVersion1Table) + c.fixture
                + QStringLiteral(" insert into sync_settings (sourceRemote, dstRemote, mode) values ('a:', "
                                 "'b:', 'sync'); PRAGMA user_version = %1;")
                      .arg(c.version));
        const QStringList before = tableColumns(path, "sync_settings");
        SyncSettingsTable table = SyncSettingsTable::syncTasks(supportDir);
        const QList<QVariantMap> rows = await(table.querySyncTasks());
        ASSERT_EQ(rows.size(), 1) << c.version;
        EXPECT_EQ(rows[0].value("mode").toString(), "sync");
        EXPECT_EQ(tableColumns(path, "sync_settings"), c.columns) << c.version;
        // Guards the test's own lists: an upgraded file must end up with the same columns as a new
        // one, whatever their order.
        EXPECT_EQ(QSet<QString>(c.columns.begin(), c.columns.end()),
            QSet<QString>(kSyncColumns.begin(), kSyncColumns.end()));
        EXPECT_EQ(userVersion(path), 8);
        // Only what was missing was added.
        EXPECT_EQ(tableColumns(path, "sync_settings").mid(0, before.size()), before);
    }
}

// Three inserts leave two rows, because the second shares its pair with the first and takes its
// place. The third has the same source but another destination, so it stays separate.
TEST_F(SyncSettingsTest, ATaskWithTheSamePairReplacesTheFirst)
{
    await(table.insertSyncTask(task("a:src", "b:dst", "copy")));
    await(table.insertSyncTask(task("a:src", "b:dst", "bisync")));
    await(table.insertSyncTask(task("a:src", "b:other", "sync")));
    EXPECT_EQ(sqlite(path(), "select count(*) from sync_settings;"), "2");
    EXPECT_EQ(sqlite(path(), "select mode from sync_settings where dstRemote = 'b:dst';"), "bisync");
    // Unset constraints are NULL, not 0.
    EXPECT_EQ(sqlite(path(),
                  "select onlyWifi is null, onlyBatteryNotLow from sync_settings where dstRemote = 'b:dst';"),
        "1|0");
}

// The pair passed as arguments selects the row, while the values may hold a new pair. After the
// first update the task is known only as "a:src2" and "b:dst2", so the later calls use those
// names.
TEST_F(SyncSettingsTest, UpdatesFindTheTaskByItsOldPair)
{
    await(table.insertSyncTask(task("a:src", "b:dst")));
    SqlRow edited = task("a:src2", "b:dst2", "move");
    await(table.updateSyncTask("a:src", "b:dst", edited));
    EXPECT_EQ(sqlite(path(),
                  "select sourceRemote, dstRemote, mode, fileFilter, onlyWifi is null from sync_settings;"),
        "a:src2|b:dst2|move|- *.tmp|1");
    // An update without values is refused with an error instead of passing as a success that
    // changed nothing.
    EXPECT_TRUE(failureOf(table.updateSyncTask("a:src2", "b:dst2", {})).contains("Empty values"));
    // A quote in a value is data, not SQL.
    await(table.updateSyncTask("a:src2", "b:dst2", { { "error", "it's'; drop table sync_settings; --" } }));
    EXPECT_EQ(sqlite(path(), "select error from sync_settings;"), "it's'; drop table sync_settings; --");
}

TEST_F(SyncSettingsTest, MarksWriteTimesErrorsAndTheEnabledFlag)
{
    const QDateTime fixed(QDate(2024, 3, 4), QTime(5, 6, 7, 8), Qt::UTC);
    // A fixed clock makes the stored times exact. The 8 milliseconds show that the fraction is
    // padded to three digits, as ".008Z".
    table.setClock([fixed] { return fixed; });
    await(table.insertSyncTask(task("a:", "b:")));
    EXPECT_EQ(await(table.markSyncTaskExecuted("a:", "b:")), fixed);
    // Comparing the two columns in SQL shows that the mark also moves updated_at to the same
    // moment.
    EXPECT_EQ(sqlite(path(), "select lastExecuted, lastExecuted = updated_at from sync_settings;"),
        "2024-03-04T05:06:07.008Z|1");
    await(table.markSyncTaskFailed("a:", "b:", QString("Missing local folder"), 3));
    EXPECT_EQ(sqlite(path(), "select error, failureCount from sync_settings;"), "Missing local folder|3");
    await(table.markSyncTaskSynced("a:", "b:"));
    // Absent values are written as NULL. An error and a count of 3 were stored earlier, so the
    // NULLs checked next are not just left over from the insert.
    await(table.markSyncTaskFailed("a:", "b:", std::nullopt, std::nullopt));
    EXPECT_EQ(sqlite(path(), "select lastSynced, error is null, failureCount is null from sync_settings;"),
        "2024-03-04T05:06:07.008Z|1|1");
    await(table.setSyncTaskEnabled("a:", "b:", false));
    EXPECT_EQ(sqlite(path(), "select enabled from sync_settings;"), "0");
}

// The filter has three states: no argument returns both tasks, true the enabled ones and false the
// disabled ones.
TEST_F(SyncSettingsTest, QueriesByEnabledFlagAndPair)
{
    await(table.insertSyncTask(task("on:", "x:", "copy", true)));
    await(table.insertSyncTask(task("off:", "x:", "copy", false)));
    const auto sources = [](const QList<QVariantMap> &rows) {
        QStringList out;
        for (const QVariantMap &row : rows)
            out.append(row.value("sourceRemote").toString());
        // Sorted so that the comparison does not depend on the order in which rows come back.
        out.sort();
        return out;
    };
    EXPECT_EQ(sources(await(table.querySyncTasks())), QStringList({ "off:", "on:" }));
    EXPECT_EQ(sources(await(table.querySyncTasks(true))), QStringList({ "on:" }));
    EXPECT_EQ(sources(await(table.querySyncTasks(false))), QStringList({ "off:" }));
    const auto found = await(table.findEnabledSyncTask("on:", "x:"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->value("syncEverySeconds").toLongLong(), 3600);
    EXPECT_TRUE(found->value("onlyWifi").isNull());
    // This task exists but is disabled, so the lookup finds nothing.
    EXPECT_FALSE(await(table.findEnabledSyncTask("off:", "x:")));
    await(table.deleteSyncTask("on:", "x:"));
    EXPECT_EQ(sources(await(table.querySyncTasks())), QStringList({ "off:" }));
}

// Media backups live in a file and table of their own, with a version count that starts separately
// at 1.
TEST(MediaBackupTable, HasTheSyncColumnsWithoutTheSyncOnlyOnesAtVersion1)
{
    const QString supportDir = makeTempDir("support");
    SyncSettingsTable table = SyncSettingsTable::mediaBackupTasks(supportDir);
    SqlRow row = task("/photos", "remote:backup");
    // The media table lacks these four columns, and SQLite rejects an insert that names an unknown
    // column, so they are taken out of the row first.
    row.removeIf([](const auto &column) {
        return QStringList({ "bisyncMaxDelete", "conflict", "fileFilter", "fileWatcher" })
            .contains(column.first);
    });
    await(table.insertSyncTask(row));
    const QString path = supportDir + "/media-backup.sql";
    QStringList expected = kSyncColumns;
    // Removing the four entries keeps the order of the rest, so the comparison also checks that
    // the 16 remaining columns stand in the same order as in the sync table.
    for (const QString drop :
        { "bisyncMaxDelete integer", "conflict tinyint unsigned", "fileFilter text", "fileWatcher integer" })
        expected.removeAll(drop);
    EXPECT_EQ(tableColumns(path, "media_backup"), expected);
    EXPECT_EQ(userVersion(path), 1);
    // The insert and the enabled filter work on this table just as they do on the sync tasks.
    EXPECT_EQ(await(table.querySyncTasks(true)).size(), 1);
}
