#include "core/logging/log_csv.h"

#include <QLocale>

namespace halvane {

namespace {

// A field that begins like a formula is one to a spreadsheet (log messages carry outside text:
// names, server replies); the leading quote makes it plain text there, as those programs expect.
QString spreadsheetText(const QString &text)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (!text.isEmpty() && formulaStarts.contains(text.front()))
        return QLatin1Char('\'') + text;
    return text;
}

QString quoted(const QString &text)
{
    QString out = spreadsheetText(text);
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

} // namespace

QByteArray logsToCsv(const QList<Log> &rows, const std::optional<QString> &loggerName)
{
    QString text = QString::fromLatin1(kLogCsvHeader);
    for (const Log &row : rows) {
        if (loggerName && row.context1 != *loggerName)
            continue;
        text += row.createdAt().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        text += QLatin1Char(',') + row.level + QLatin1Char(',');
        text += quoted(row.context1) + QLatin1Char(',') + quoted(row.message) + QLatin1Char(',')
            + quoted(row.context2);
        text += QLatin1Char('\n');
    }
    return text.toUtf8();
}

QString logExportFileName(const QDateTime &localTime)
{
    const QLocale enUs(QLocale::English, QLocale::UnitedStates);
    return QStringLiteral("halvane_log_") + enUs.toString(localTime, QStringLiteral("yyyyMMdd_HHmmsszzz"))
        + QStringLiteral(".csv");
}

} // namespace halvane
