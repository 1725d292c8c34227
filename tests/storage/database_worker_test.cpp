/*
 * Opens SQLite files through openDatabase() with a small schema and checks creation, upgrades,
 * failures, sharing and job order; the last test covers the builders of SQL text. Opening and jobs
 * report through futures, so a test waits for them before it looks at the file. Files in an older
 * or newer state are prepared with sqlite() before the worker opens them.
 */
#include "storage/database_worker.h"
#include "storage/sql_access.h"
#include "storage/storage_error.h"

#include "storage_test_util.h"
#include "support/test_env.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Version 3 of a small "notes" table; each upgrade step adds its column.
DatabaseSchema notesSchema(QList<std::pair<int, int>> *upgrades = nullptr)
{
    // Both ways lead to the same table: create writes all four columns at once, while upgrade adds
    // what an older file lacks.
    DatabaseSchema schema;
    schema.version = 3;
    schema.create = [](QSqlDatabase &db) {
        execSql(db, "create table notes (id integer primary key, body text, color text, pinned integer)");
    };
    // The callback holds only the pointer, so the caller's list has to live until the open has
    // finished.
    schema.upgrade = [upgrades](QSqlDatabase &db, int oldVersion, int newVersion) {
        if (upgrades)
            upgrades->append({ oldVersion, newVersion });
        // The steps compare with the old version and run in order, so one call covers a gap of any
        // size: from 1 both columns are added, from 2 only "pinned".
        if (oldVersion <= 1)
            execSql(db, "ALTER TABLE notes ADD color text");
        if (oldVersion <= 2)
            execSql(db, "ALTER TABLE notes ADD pinned integer");
    };
    return schema;
}

} // namespace

TEST(DatabaseWorker, ANewFileIsCreatedAtItsVersion)
{
    const QString path = makeTempDir() + "/notes.sql";
    auto worker = openDatabase(path, notesSchema());
    worker->opened().waitForFinished();
    EXPECT_EQ(userVersion(path), 3);
    EXPECT_EQ(tableColumns(path, "notes"),
        QStringList({ "id integer", "body text", "color text", "pinned integer" }));
    EXPECT_EQ(modeOf(path), 0600);
}

TEST(DatabaseWorker, AnExistingFileReadableByOthersIsMadePrivate)
{
    const QString path = makeTempDir() + "/notes.sql";
    // The stored version equals the schema's 3, so there is nothing to create or upgrade and only
    // the file mode has to change.
    sqlite(path, "create table notes (id integer primary key, body text); PRAGMA user_version = 3;");
    // The umask decides the mode of a new file, so the test sets the open mode itself.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    auto worker = openDatabase(path, notesSchema());
    worker->opened().waitForFinished();
    EXPECT_EQ(modeOf(path), 0600);
}

TEST(DatabaseWorker, AnOldFileIsUpgradedStepByStepAndKeepsItsRows)
{
    const QString path = makeTempDir() + "/notes.sql";
    sqlite(path,
        "create table notes (id integer primary key, body text); insert into notes (body) values ('hello'); "
        "PRAGMA user_version = 1;");
    QList<std::pair<int, int>> upgrades;
    auto worker = openDatabase(path, notesSchema(&upgrades));
    worker->opened().waitForFinished();
    // The callback is called once for the whole gap, with 1 and 3, and not once per version.
    EXPECT_EQ(upgrades, (QList<std::pair<int, int>> { { 1, 3 } }));
    EXPECT_EQ(userVersion(path), 3);
    EXPECT_EQ(tableColumns(path, "notes"),
        QStringList({ "id integer", "body text", "color text", "pinned integer" }));
    EXPECT_EQ(sqlite(path, "select body from notes;"), "hello");
}

TEST(DatabaseWorker, AFailedUpgradeLeavesTheFileAsItWas)
{
    const QString path = makeTempDir() + "/notes.sql";
    // "pinned" exists already, so the second step fails after the first one ran.
    sqlite(path,
        "create table notes (id integer primary key, body text, pinned integer); insert into notes (body) "
        "values ('kept'); PRAGMA user_version = 1;");
    auto worker = openDatabase(path, notesSchema());
    EXPECT_TRUE(failureOf(worker->opened()).contains("duplicate column name"));
    // The failed open is passed on to later jobs: this one would return 1, but its future carries
    // the error of the upgrade.
    EXPECT_TRUE(failureOf(worker->run([](QSqlDatabase &) { return 1; })).contains("duplicate column name"));
    worker.reset();
    // Version 1 and the absence of "color" show that the first ALTER TABLE was undone together
    // with the failed second one.
    EXPECT_EQ(userVersion(path), 1);
    EXPECT_EQ(tableColumns(path, "notes"), QStringList({ "id integer", "body text", "pinned integer" }));
    EXPECT_EQ(sqlite(path, "select body from notes;"), "kept");
}

TEST(DatabaseWorker, AFileOfANewerVersionIsNotTouched)
{
    const QString path = makeTempDir() + "/notes.sql";
    sqlite(path, "create table notes (id integer primary key, body text); PRAGMA user_version = 9;");
    auto worker = openDatabase(path, notesSchema());
    EXPECT_TRUE(failureOf(worker->opened()).contains("newer")) << failureOf(worker->opened()).toStdString();
    worker.reset();
    EXPECT_EQ(userVersion(path), 9);
}

TEST(DatabaseWorker, OneOpenIsSharedPerFileWhileHeld)
{
    const QString dir = makeTempDir();
    auto first = openDatabase(dir + "/a.sql", notesSchema());
    // The two spellings name one file, so sharing cannot go by the path text as it was passed in.
    auto again = openDatabase(dir + "/./a.sql", notesSchema());
    auto other = openDatabase(dir + "/b.sql", notesSchema());
    EXPECT_EQ(first.get(), again.get());
    EXPECT_NE(first.get(), other.get());
}

TEST(DatabaseWorker, JobsRunInOrderAndAFailingJobLeavesTheNextOnesAlone)
{
    auto worker = openDatabase(makeTempDir() + "/notes.sql", notesSchema());
    QList<QFuture<void>> inserts;
    // The jobs are queued without waiting, and each copies its own i because it may run after the
    // loop has moved on. New ids grow with each insert, so sorting by id below shows the order in
    // which the jobs ran.
    for (int i = 0; i < 50; ++i)
        inserts.append(worker->run([i](QSqlDatabase &db) {
            execSql(db, "insert into notes (body) values (?)", { QString::number(i) });
        }));
    const QString failure
        = failureOf(worker->run([](QSqlDatabase &db) { execSql(db, "insert into nowhere values (1)"); }));
    EXPECT_TRUE(failure.contains("nowhere")) << failure.toStdString();
    const QList<QVariantMap> rows = await(
        worker->run([](QSqlDatabase &db) { return selectRows(db, "select body from notes order by id"); }));
    ASSERT_EQ(rows.size(), 50);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(rows[i].value("body").toString(), QString::number(i));
}

TEST(DatabaseWorker, AFileThatCannotBeOpenedFailsEveryJob)
{
    const QString dir = makeTempDir();
    auto worker = openDatabase(dir, notesSchema()); // a folder, not a file
    EXPECT_FALSE(failureOf(worker->opened()).isEmpty());
    EXPECT_FALSE(failureOf(worker->run([](QSqlDatabase &) {})).isEmpty());
}

TEST(SqlAccess, StatementsBindEveryValue)
{
    EXPECT_EQ(insertStatement("entries", { { "id", 1 }, { "name", QVariant() } }, ConflictAlgorithm::Ignore),
        "INSERT OR IGNORE INTO entries (id, name) VALUES (?, ?)");
    // A null value is written as NULL and takes no placeholder here, while the insert above keeps
    // a "?" for it. This statement therefore needs three bound values: one for "error" and two for
    // the condition.
    EXPECT_EQ(updateStatement("sync_settings", { { "error", "x" }, { "failureCount", QVariant() } },
                  "sourceRemote = ? and dstRemote = ?"),
        "UPDATE sync_settings SET error = ?, failureCount = NULL WHERE sourceRemote = ? and dstRemote = ?");
    // An update without columns has nothing to set. Column names cannot be bound and become part
    // of the SQL text, so a name that is no plain identifier is refused too.
    EXPECT_THROW(updateStatement("sync_settings", {}, "1=1"), StorageError);
    EXPECT_THROW(
        insertStatement("entries", { { "id); drop table entries; --", 1 } }, ConflictAlgorithm::Abort),
        StorageError);
    // "%" and "_" are wildcards in LIKE and the backslash is the escape sign, so each of the three
    // gets a backslash in front.
    EXPECT_EQ(escapeLikePattern("50%_off\\now"), "50\\%\\_off\\\\now");
}
