/*
 * Tests the log page against a real log database: what it lists, how levels are coloured,
 * clearing, and export to CSV. The database is opened once for the suite, and three known records
 * replace its contents before each test. Pages load their rows asynchronously, so the tests wait
 * for recordsLoaded before they look at the model. The clear and export tests then follow a click
 * through its dialog or toast to the database or the file.
 */
#include "core/logging/log_csv.h"
#include "core/logging/logging.h"
#include "profiles/exchange/connection_export.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/pages/log_records_model.h"
#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/pages/logs_page.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPalette>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace halvane;

namespace {

// Times are given in milliseconds and stored in microseconds, hence the factor of 1000.
void insert(LogDatabase &db, int level, const QString &logger, const QString &message, const QString &trace,
    qint64 ms)
{
    LogRecord record;
    record.level = level;
    record.loggerName = logger;
    record.message = message;
    record.stackTrace = trace;
    record.timeUs = ms * 1000;
    db.insert(record);
}

class Logs : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The folder lies under HOME, so the test environment decides which database gets emptied
        // below.
        const QString folder = qEnvironmentVariable("HOME") + "/support";
        QDir().mkpath(folder);
        openAppDatabase(folder);
    }
    void SetUp() override
    {
        auto db = appDatabase();
        // The wait keeps the deletion from overtaking the inserts that follow it.
        db->clearLogs().waitForFinished();
        insert(*db, LogLevel::Info, "instance", "App version: 0.1.0", "", 1'700'000'000'000);
        // Quotes, a comma and line breaks are in this record because they are what CSV has to
        // escape; the export test reads them back.
        insert(*db, LogLevel::Severe, "sync-1", "Sync \"photos\" failed,\nretrying", "line one\nline two",
            1'700'000'001'234);
        insert(*db, LogLevel::Warning, "instance", "Careful", "", 1'700'000'002'000);
        // Flushed last, so the rows are in the database before a page queries it.
        db->flush();
    }
};

} // namespace

TEST_F(Logs, NewestFirstNumberedFromZeroAndOneLoggerByRoute)
{
    LogsPage all;
    // The spy is attached after the constructor has run, so this relies on the signal arriving
    // later, through the event loop.
    QSignalSpy loaded(&all, &LogsPage::recordsLoaded);
    ASSERT_TRUE(loaded.wait(5000));
    auto *model = all.model();
    ASSERT_EQ(model->rowCount(), 3);
    // The number is the position in the list, not a record id: the newest entry is #0 although it
    // was inserted last.
    EXPECT_EQ(model->index(0).data().toString(), "#0 Careful");
    EXPECT_EQ(model->index(2).data().toString(), "#2 App version: 0.1.0");
    // 1'700'000'001'234 ms after the epoch is 22:13:21.234 in UTC.
    EXPECT_EQ(model->index(1).data(LogRecordsModel::SubtitleRole).toString(),
        "[sync-1] Logged on 14 Nov 2023 22:13:21.234");

    LogsPage one(QStringLiteral("sync-1"));
    QSignalSpy oneLoaded(&one, &LogsPage::recordsLoaded);
    ASSERT_TRUE(oneLoaded.wait(5000));
    ASSERT_EQ(one.model()->rowCount(), 1);
    EXPECT_EQ(one.model()->index(0).data(LogRecordsModel::LevelRole).toString(), "SEVERE");
}

TEST_F(Logs, LevelColours)
{
    const QColor primary("#6188FF");
    EXPECT_EQ(logLevelColors("INFO", true, primary).dot, primary);
    EXPECT_FALSE(logLevelColors("INFO", true, primary).background.isValid());
    // Alpha 64 is a quarter of 255, rounded.
    EXPECT_EQ(logLevelColors("SEVERE", true, primary).background.rgba(), qRgba(0xFF, 0x52, 0x52, 64));
    // QColor stores its components as integers, so 0.075 doesn't come back exactly; the expected
    // value takes the same rounding.
    EXPECT_EQ(logLevelColors("WARNING", false, primary).background.alphaF(),
        QColor::fromRgbF(0, 0, 0, 0.075).alphaF());
    EXPECT_EQ(logLevelColors("FINE", false, primary).dot, QColor(0x9E, 0x9E, 0x9E));
}

TEST_F(Logs, ClearDeletesEveryLoggersRows)
{
    LogsPage one(QStringLiteral("sync-1"));
    QSignalSpy loaded(&one, &LogsPage::recordsLoaded);
    ASSERT_TRUE(loaded.wait(5000));
    // It asks first: cancelling keeps every row, "Clear" deletes them.
    for (const bool confirm : { false, true }) {
        SCOPED_TRACE(confirm);
        QTest::mouseClick(one.clearButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([] { return openConfirmDialog() != nullptr; }, 5000));
        EXPECT_EQ(openConfirmDialog()->titleText(), QStringLiteral("Clear logs"));
        if (confirm)
            openConfirmDialog()->confirmButton()->click();
        else
            openConfirmDialog()->cancelButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([] { return openConfirmDialog() == nullptr; }, 5000));
        if (!confirm) {
            QCoreApplication::processEvents();
            EXPECT_EQ(one.model()->rowCount(), 1);
            // The page lists a single row, but the database holds three. Clearing from a page for
            // one logger deletes the rows of the others too, which is why the count ends at 0.
            EXPECT_EQ(appDatabase()->rowCount().result(), 3);
        }
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return one.model()->rowCount() == 0; }, 5000));
    EXPECT_EQ(appDatabase()->rowCount().result(), 0);
}

TEST_F(Logs, ShareWritesACsvThatPythonReadsBackWithMultiLineRecordsWhole)
{
    QWidget window;
    // The window owns the host, which the test then reaches through ToastHost::instance().
    new ToastHost(&window);
    window.show();
    LogsPage one(QStringLiteral("sync-1"), &window);
    QSignalSpy loaded(&one, &LogsPage::recordsLoaded);
    ASSERT_TRUE(loaded.wait(5000));
    QTest::mouseClick(one.shareButton(), Qt::LeftButton);
    // The toast marks the end of the export, so the file is looked for only after it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ToastHost::instance()->text() == "Logs were exported to the Downloads folder."; },
        10000));
    const QDir downloads(*downloadsDirectory());
    const QStringList files = downloads.entryList({ "halvane_log_*.csv" }, QDir::Files);
    // Expects no earlier export in the downloads folder; a leftover file would make the count 2.
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(QRegularExpression("^halvane_log_\\d{8}_\\d{9}\\.csv$").match(files[0]).hasMatch())
        << files[0].toStdString();

    // Python's csv module serves as an independent reader, so a mistake in the writer can't be
    // hidden by a matching one in our own parser. Passing newline='' keeps the line breaks inside
    // quoted fields as they were written. It needs python3 on the path.
    QProcess python;
    python.start("python3",
        { "-c",
            "import csv,json,sys\n"
            "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8')))\n"
            "print(json.dumps(rows))",
            downloads.filePath(files[0]) });
    ASSERT_TRUE(python.waitForFinished(20000));
    const auto rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    // The header and one record, although the quoted line breaks spread the record over several
    // lines of the file.
    ASSERT_EQ(rows.size(), 2);
    const QStringList header { "created_at", "level", "context", "message", "stacktrace" };
    EXPECT_EQ(rows[0].toVariant().toStringList(), header);
    EXPECT_EQ(rows[1].toVariant().toStringList(),
        (QStringList { "2023-11-14 22:13:21.234", "SEVERE", "sync-1", "Sync \"photos\" failed,\nretrying",
            "line one\nline two" }));
}
