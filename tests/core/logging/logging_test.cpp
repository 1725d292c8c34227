#include "core/logging/logger.h"
#include "core/logging/logging.h"

#include "support/sqlite_cli.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace halvane;
using namespace halvane::test;

namespace {

QString g_supportDir;

// The process starts its logging once, as start-up does, on a file that already holds 20005 rows.
class LoggingEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        g_supportDir = makeTempDir("support");
        const QString path = g_supportDir + "/quarn.sqlite";
        sqlite(path,
            "CREATE TABLE logs (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, message TEXT NOT NULL, "
            "level TEXT NOT NULL, created_at_ms INTEGER NOT NULL DEFAULT 1, context1 TEXT NOT NULL, "
            "context2 TEXT NOT NULL); PRAGMA user_version = 1; "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20005) "
            "INSERT INTO logs (message, level, created_at_ms, context1, context2) "
            "SELECT 'old ' || i, 'INFO', i, 'instance', '' FROM n;");
        ASSERT_TRUE(startAppLogging(g_supportDir, false));
    }
};
const auto *const environment = ::testing::AddGlobalTestEnvironment(new LoggingEnvironment);

std::shared_ptr<LogDatabase> db()
{
    return appDatabase();
}

QList<Log> rowsOf(const QString &logger)
{
    db()->flush();
    return db()->readLogsOfContext(logger).result();
}

} // namespace

TEST(Logging, StartTrimsTheTableOnce)
{
    EXPECT_EQ(sqlite(g_supportDir + "/quarn.sqlite", "SELECT COUNT(*) FROM logs WHERE id < 5;"), "0");
    EXPECT_EQ(sqlite(g_supportDir + "/quarn.sqlite", "SELECT COUNT(*) FROM logs WHERE id = 5;"), "1");
}

TEST(Logging, MinimumLevelAppliesToInstanceOnly)
{
    Logger::get("instance").fine("dropped at INFO");
    setLogsMinimumLevel(minimumLogLevel(true));
    Logger::get("instance").fine("kept at FINEST");
    Logger::get("rclone").fine("rclone fine is never kept");
    setLogsMinimumLevel(minimumLogLevel(false));

    QStringList messages;
    for (const Log &row : rowsOf("instance"))
        messages.append(row.message);
    EXPECT_TRUE(messages.contains("kept at FINEST"));
    EXPECT_FALSE(messages.contains("dropped at INFO"));
    EXPECT_TRUE(rowsOf("rclone").isEmpty() || !rowsOf("rclone").first().message.contains("never kept"));
    for (const Log &row : rowsOf("rclone"))
        EXPECT_NE(row.message, "rclone fine is never kept");
}

TEST(Logging, LaterInitDoesNothing)
{
    initLogsDatabase(db(), LogLevel::Finest);
    EXPECT_EQ(Logger::get("instance").effectiveLevel(), LogLevel::Info);
}

TEST(Logging, RouterRecordsAreDropped)
{
    Logger::get(kRouterLoggerName).warning("navigated to /home");
    EXPECT_TRUE(rowsOf(kRouterLoggerName).isEmpty());
}

TEST(Logging, RowsCarryLevelContextAndStack)
{
    Logger &logger = Logger::get("sync-0123456789");
    logger.info("Starting sync");
    logger.severe("Sync failed. boom", "IOException", "at run\nat main");
    const QList<Log> rows = rowsOf("sync-0123456789");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].level, "SEVERE");
    EXPECT_EQ(rows[0].context2, "at run\nat main");
    EXPECT_EQ(rows[1].level, "INFO");
    EXPECT_EQ(rows[1].context2, "");
    EXPECT_LE(qAbs(rows[1].createdAtMs - QDateTime::currentMSecsSinceEpoch()), 60000);
}

TEST(Logging, StoredRowsCarryNoSecrets)
{
    Logger::get("secrets-test")
        .warning(
            "Share https://app.example/link/abc#c2hhcmVrZXk and Authorization: Bearer eyJhbGciOi.payload.sig",
            {}, "password=hunter2");
    const QList<Log> rows = rowsOf("secrets-test");
    ASSERT_EQ(rows.size(), 1);
    for (const char *secret : { "c2hhcmVrZXk", "eyJhbGciOi", "hunter2" })
        EXPECT_FALSE(rows[0].message.contains(secret) || rows[0].context2.contains(secret))
            << rows[0].toString().toStdString();
}

TEST(Logging, SeveralThreadsLogAtOnceWithoutLoss)
{
    constexpr int threads = 6;
    constexpr int perThread = 300;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([t] {
            Logger &logger = Logger::get(QStringLiteral("stress-%1").arg(t));
            for (int i = 0; i < perThread; ++i)
                logger.info(QString::number(i));
        });
    }
    for (std::thread &w : writers)
        w.join();
    for (int t = 0; t < threads; ++t) {
        const QList<Log> rows = rowsOf(QStringLiteral("stress-%1").arg(t));
        ASSERT_EQ(rows.size(), perThread) << t;
        for (int i = 0; i < perThread; ++i)
            ASSERT_EQ(rows[i].message, QString::number(perThread - 1 - i));
    }
}
