#include "core/logging/log_level.h"
#include "core/logging/log_record.h"
#include "core/logging/logger.h"

#include <gtest/gtest.h>

#include <QList>
#include <QMutex>

using namespace halvane;

namespace {

// Collects the records that reach the root stream while it lives.
class RecordCollector
{
public:
    RecordCollector()
        : m_subscription(Logger::subscribe([this](const LogRecord &record) {
            QMutexLocker lock(&m_mutex);
            m_records.append(record);
        }))
    { }
    ~RecordCollector() { Logger::unsubscribe(m_subscription); }
    QList<LogRecord> records()
    {
        QMutexLocker lock(&m_mutex);
        return m_records;
    }

private:
    QMutex m_mutex;
    QList<LogRecord> m_records;
    int m_subscription;
};

} // namespace

TEST(LogLevel, NamesAndNumbers)
{
    const QList<std::pair<int, QString>> levels {
        { 300, "FINEST" },
        { 400, "FINER" },
        { 500, "FINE" },
        { 700, "CONFIG" },
        { 800, "INFO" },
        { 900, "WARNING" },
        { 1000, "SEVERE" },
        { 2000, "OFF" },
    };
    for (const auto &[number, name] : levels) {
        EXPECT_EQ(logLevelName(number), name);
        EXPECT_EQ(logLevelFromName(name), number);
    }
    EXPECT_EQ(logLevelName(850), "INFO");
    EXPECT_FALSE(logLevelFromName("info"));
    EXPECT_EQ(minimumLogLevel(true), LogLevel::Finest);
    EXPECT_EQ(minimumLogLevel(false), LogLevel::Info);
}

TEST(Logger, OnlyInstanceFollowsTheMinimumLevel)
{
    struct Case
    {
        int instanceLevel;
        const char *logger;
        bool passes;
    };
    const Case cases[] = {
        { LogLevel::Finest, "instance", true },
        { LogLevel::Info, "instance", false },
        { LogLevel::Finest, "rclone", false },
        { LogLevel::Info, "rclone", false },
        // A child without its own level follows its parent.
        { LogLevel::Finest, "instance.child", true },
    };
    for (const Case &c : cases) {
        Logger::get("instance").setLevel(c.instanceLevel);
        RecordCollector collector;
        Logger::get(c.logger).fine("fine detail");
        EXPECT_EQ(collector.records().size(), c.passes ? 1 : 0) << c.logger << " at " << c.instanceLevel;
    }
    Logger::get("instance").setLevel(LogLevel::Info);
}

TEST(Logger, HierarchyAndFullNames)
{
    Logger &child = Logger::get("halvane-test.parent.child");
    EXPECT_EQ(child.fullName(), "halvane-test.parent.child");
    ASSERT_NE(child.parent(), nullptr);
    EXPECT_EQ(child.parent(), &Logger::get("halvane-test.parent"));
    EXPECT_EQ(&Logger::get("halvane-test.parent.child"), &child);
    EXPECT_EQ(child.effectiveLevel(), LogLevel::Info);
    Logger::get("halvane-test").setLevel(LogLevel::Severe);
    EXPECT_EQ(child.effectiveLevel(), LogLevel::Severe);
    child.setLevel(LogLevel::Finer);
    EXPECT_EQ(child.effectiveLevel(), LogLevel::Finer);
    child.setLevel(std::nullopt);
    EXPECT_EQ(child.effectiveLevel(), LogLevel::Severe);
    Logger::root().setLevel(std::nullopt); // the root keeps its level
    EXPECT_EQ(Logger::root().effectiveLevel(), LogLevel::Info);
}

TEST(Logger, RecordsCarryNoSecrets)
{
    RecordCollector collector;
    Logger::get("rclone").warning(
        "GET https://bucket.s3.example/key?X-Amz-Credential=AKIAEXAMPLE%2F20240101&X-Amz-Signature=0123abcd "
        "failed",
        "{\"password\": \"hunter2\"}", "at upload with token=tok-998877");
    const QList<LogRecord> records = collector.records();
    ASSERT_EQ(records.size(), 1);
    const LogRecord &record = records.first();
    for (const char *secret : { "AKIAEXAMPLE", "0123abcd", "hunter2", "tok-998877" }) {
        EXPECT_FALSE(record.message.contains(secret)) << record.message.toStdString();
        EXPECT_FALSE(record.error.contains(secret));
        EXPECT_FALSE(record.stackTrace.contains(secret));
    }
    EXPECT_TRUE(record.message.startsWith("GET https://bucket.s3.example/key?"));
    EXPECT_EQ(record.loggerName, "rclone");
    EXPECT_EQ(record.level, LogLevel::Warning);
}

TEST(LogRecord, ConsoleLine)
{
    // The test runs with TZ=UTC. 2024-05-01 13:07:42.123 UTC.
    LogRecord record;
    record.level = LogLevel::Warning;
    record.message = "disk almost full";
    record.timeUs = 1714568862123000;
    EXPECT_EQ(formatLogConsoleLine(record), "[WARNING] [2024-05-01 13:07:42.123] disk almost full");
    record.timeUs += 456;
    EXPECT_EQ(formatLogConsoleLine(record), "[WARNING] [2024-05-01 13:07:42.123456] disk almost full");
    record.timeUs = 1714568862000007;
    EXPECT_EQ(formatLogConsoleLine(record), "[WARNING] [2024-05-01 13:07:42.000007] disk almost full");
}
