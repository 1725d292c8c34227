#pragma once

#include "core/logging/log.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace halvane {

inline constexpr char kLogCsvHeader[] = "created_at,level,context,message,stacktrace\n";

// The export text: the header, then one record per row (only the rows of the logger when one is
// given), in the order given. context, message and stack trace are quoted with inner quotes
// doubled, so line breaks stay inside one record. A field that begins with "=", "+", "-", "@", a tab
// or a carriage return gets a leading "'", so spreadsheets show it as text and never run it.
QByteArray logsToCsv(const QList<Log> &rows, const std::optional<QString> &loggerName = std::nullopt);

// "halvane_log_" + local time as yyyyMMdd_HHmmssSSS + ".csv".
QString logExportFileName(const QDateTime &localTime);

} // namespace halvane
