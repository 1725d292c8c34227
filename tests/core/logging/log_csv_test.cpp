#include "core/logging/log_csv.h"

#include <gtest/gtest.h>

using namespace halvane;

namespace {

// A small RFC 4180 reader, to check the export the way a spreadsheet reads it.
QList<QStringList> parseCsv(const QString &text)
{
    QList<QStringList> records;
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.append(field);
            field.clear();
        } else if (c == '\n') {
            fields.append(field);
            records.append(fields);
            fields.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    return records;
}

Log row(qint64 id, const QString &context, const QString &message, const QString &stack)
{
    Log log;
    log.id = id;
    log.level = "SEVERE";
    log.createdAtMs = 1714568862123; // 2024-05-01 13:07:42.123 UTC; the test runs with TZ=UTC
    log.context1 = context;
    log.message = message;
    log.context2 = stack;
    return log;
}

} // namespace

TEST(LogCsv, QuotesAndLineBreaksStayInsideTheirFields)
{
    const QList<Log> rows {
        row(2, "instance", "He said \"stop\", then left", "at a()\nat b()\r\nat \"c\""),
        row(1, "sync-1", "plain", ""),
    };
    const QByteArray csv = logsToCsv(rows);
    EXPECT_TRUE(csv.startsWith("created_at,level,context,message,stacktrace\n"));
    const QList<QStringList> records = parseCsv(QString::fromUtf8(csv));
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0], QStringList({ "created_at", "level", "context", "message", "stacktrace" }));
    EXPECT_EQ(records[1],
        QStringList({ "2024-05-01 13:07:42.123", "SEVERE", "instance", "He said \"stop\", then left",
            "at a()\nat b()\r\nat \"c\"" }));
    EXPECT_EQ(records[2], QStringList({ "2024-05-01 13:07:42.123", "SEVERE", "sync-1", "plain", "" }));
}

TEST(LogCsv, FiltersByLoggerAndAnEmptyTableGivesTheHeader)
{
    const QList<Log> rows { row(2, "instance", "a", ""), row(1, "sync-1", "b", "") };
    const QList<QStringList> records = parseCsv(QString::fromUtf8(logsToCsv(rows, QString("sync-1"))));
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[1][3], "b");
    EXPECT_EQ(logsToCsv({}), QByteArray("created_at,level,context,message,stacktrace\n"));
}

// Fields a spreadsheet would run as formulas are read back as text with a leading quote.
TEST(LogCsv, FormulaLikeFieldsAreWrittenAsText)
{
    struct Case
    {
        QString field;
        QString exported;
    };
    const Case cases[] = {
        { "=HYPERLINK(\"http://x\",\"y\")", "'=HYPERLINK(\"http://x\",\"y\")" },
        { "+1+2", "'+1+2" },
        { "-2+3", "'-2+3" },
        { "@SUM(A1)", "'@SUM(A1)" },
        { "\t=1", "'\t=1" },
        { "\r=1", "'\r=1" },
        { "a=1", "a=1" },
        { " =1", " =1" },
        { "'quoted", "'quoted" },
        { "", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        const QList<QStringList> records = parseCsv(QString::fromUtf8(logsToCsv({ row(1, c.field, c.field, c.field) })));
        ASSERT_EQ(records.size(), 2);
        EXPECT_EQ(records[1].mid(2), (QStringList { c.exported, c.exported, c.exported }));
        EXPECT_EQ(records[1][1], "SEVERE");
    }
}

TEST(LogCsv, FileName)
{
    const QDateTime time(QDate(2024, 5, 1), QTime(13, 7, 42, 5));
    EXPECT_EQ(logExportFileName(time), "halvane_log_20240501_130742005.csv");
}
