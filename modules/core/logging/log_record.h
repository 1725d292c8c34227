#pragma once

#include "core/logging/log_level.h"

#include <QString>
#include <QtGlobal>

namespace halvane {

// One record of a named logger. Its texts have been through redactSecrets already.
struct LogRecord
{
    int level = LogLevel::Info;
    QString message;
    // The logger's full (dotted) name.
    QString loggerName;
    // Microseconds since 1970-01-01 UTC, so the console line can show them.
    qint64 timeUs = 0;
    // The error object's text; printed by nobody and not stored.
    QString error;
    // Empty when the record has none.
    QString stackTrace;

    qint64 timeMs() const;
};

// "[LEVEL] [2024-05-01 13:07:42.123] message", local time; three more digits when the
// microseconds are not zero.
QString formatLogConsoleLine(const LogRecord &record);

} // namespace halvane
