#include "core/logging/log_database.h"

#include "support/sqlite_cli.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMutex>

#include <thread>
#include <vector>

using namespace halvane;
using namespace halvane::test;

namespace {

QString newDatabasePath()
{
    return makeTempDir("logs") + "/quarn.sqlite";
}

LogRecord record(const QString &logger, const QString &message, const QString &stack = {})
{
    LogRecord r;
    r.level = LogLevel::Info;
    r.loggerName = logger;
    r.message = message;
    r.stackTrace = stack;
    r.timeUs = 1700000000000000;
    return r;
}

// A file holding `rows` contiguous rows (ids 1..rows), made by the sqlite3 tool.
QString fileWithRows(int rows)
{
    const QString path = newDatabasePath();
    LogDatabase::open(path); // creates the table, then closes
    sqlite(path,
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                       "INSERT INTO logs (message, level, created_at_ms, context1, context2) "
                       "SELECT 'm' || i, 'INFO', i, 'instance', '' FROM n;")
            .arg(rows));
    return path;
}

} // namespace

TEST(LogDatabase, CreatesTheLogsTable)
{
    const QString path = newDatabasePath();
    LogDatabase::open(path);
    EXPECT_EQ(
        sqlite(path,
            "SELECT name || ' ' || type || ' ' || \"notnull\" || ' ' || ifnull(dflt_value, '-') || ' ' || pk "
            "FROM pragma_table_info('logs');"),
        "id INTEGER 1 - 1\nmessage TEXT 1 - 0\nlevel TEXT 1 - 0\ncreated_at_ms INTEGER 1 1 0\n"
        "context1 TEXT 1 - 0\ncontext2 TEXT 1 - 0");
    EXPECT_EQ(sqlite(path, "PRAGMA user_version;"), "1");
    EXPECT_TRUE(sqlite(path, "SELECT sql FROM sqlite_master WHERE name = 'logs';").contains("AUTOINCREMENT"));
}

TEST(LogDatabase, OpeningAnUnusablePathFails)
{
    const QString dir = makeTempDir("not-a-file");
    EXPECT_THROW(LogDatabase::open(dir), std::runtime_error);
}

TEST(LogDatabase, TrimKeepsTheRowsAboveHighestIdMinus20000)
{
    struct Case
    {
        int rows;
        qint64 remaining;
        qint64 lowestId;
    };
    for (const Case c : { Case { 20000, 20000, 1 }, Case { 20001, 20001, 1 }, Case { 20002, 20001, 2 },
             Case { 25000, 20001, 5000 } }) {
        const QString path = fileWithRows(c.rows);
        auto db = LogDatabase::open(path);
        EXPECT_EQ(db->trim().result(), c.rows - c.remaining) << c.rows;
        EXPECT_EQ(db->rowCount().result(), c.remaining) << c.rows;
        EXPECT_EQ(sqlite(path, "SELECT MIN(id) FROM logs;").toLongLong(), c.lowestId) << c.rows;
    }
}

TEST(LogDatabase, AfterAClearIdsContinueAndFewRowsAreNotTrimmed)
{
    const QString path = fileWithRows(50000);
    auto db = LogDatabase::open(path);
    db->clearLogs().waitForFinished();
    for (int i = 0; i < 100; ++i)
        db->insert(record("instance", QString::number(i)));
    EXPECT_EQ(db->trim().result(), 0);
    EXPECT_EQ(db->rowCount().result(), 100);
    EXPECT_EQ(db->largestId().result(), 50100);
}

TEST(LogDatabase, ReadsNewestFirstAndByContext)
{
    auto db = LogDatabase::open(newDatabasePath());
    db->insert(record("instance", "first"));
    db->insert(record("sync-abc", "second", "at frame 1\nat frame 2"));
    db->insert(record("instance", "third"));

    const QList<Log> all = db->readAllLogs().result();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].message, "third");
    EXPECT_EQ(all[2].message, "first");
    EXPECT_GT(all[0].id, all[1].id);
    EXPECT_EQ(all[2].context2, "");
    EXPECT_EQ(all[2].level, "INFO");
    EXPECT_EQ(all[2].createdAtMs, 1700000000000);

    const QList<Log> sync = db->readLogsOfContext("sync-abc").result();
    ASSERT_EQ(sync.size(), 1);
    EXPECT_EQ(sync[0].context2, "at frame 1\nat frame 2");
    EXPECT_TRUE(db->readLogsOfContext("nobody").result().isEmpty());
    EXPECT_EQ(sync[0].toString(),
        QStringLiteral("Log(id: %1, message: second, level: INFO, createdAtMs: 1700000000000, "
                       "context1: sync-abc, context2: at frame 1\nat frame 2)")
            .arg(sync[0].id));
    EXPECT_EQ(sync[0].toMap().value("createdAtMs").toLongLong(), 1700000000000);
}

TEST(LogDatabase, ManyThreadsLoseNoRecord)
{
    const QString path = newDatabasePath();
    auto db = LogDatabase::open(path);
    constexpr int threads = 8;
    constexpr int perThread = 500;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([&db, t] {
            for (int i = 0; i < perThread; ++i)
                db->insert(record(QStringLiteral("writer-%1").arg(t), QString::number(i)));
        });
    }
    for (std::thread &w : writers)
        w.join();
    db->flush();
    EXPECT_EQ(sqlite(path, "SELECT COUNT(*) FROM logs;").toInt(), threads * perThread);
    for (int t = 0; t < threads; ++t) {
        const QList<Log> rows = db->readLogsOfContext(QStringLiteral("writer-%1").arg(t)).result();
        ASSERT_EQ(rows.size(), perThread);
        // Newest first: each thread's records keep their order.
        for (int i = 0; i < perThread; ++i)
            ASSERT_EQ(rows[i].message, QString::number(perThread - 1 - i));
    }
}

TEST(LogDatabase, AFailedInsertIsReportedAndLaterRowsStillLand)
{
    const QString path = newDatabasePath();
    auto db = LogDatabase::open(path);
    QMutex mutex;
    QStringList failures;
    db->setInsertFailureHandler([&](const QString &error) {
        QMutexLocker lock(&mutex);
        failures.append(error);
    });
    // Another writer breaks the table under us; the row is lost, the process goes on.
    sqlite(path, "ALTER TABLE logs RENAME TO logs_old;");
    db->insert(record("instance", "lost"));
    db->flush();
    {
        QMutexLocker lock(&mutex);
        ASSERT_FALSE(failures.isEmpty());
        EXPECT_TRUE(failures.join(' ').contains("logs")) << failures.join(' ').toStdString();
    }
    sqlite(path, "ALTER TABLE logs_old RENAME TO logs;");
    db->insert(record("instance", "kept"));
    db->flush();
    EXPECT_EQ(sqlite(path, "SELECT group_concat(message) FROM logs;"), "kept");
}
