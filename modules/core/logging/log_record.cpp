#include "core/logging/log_record.h"

#include <QDateTime>

namespace halvane {

qint64 LogRecord::timeMs() const
{
    // Floor, so that times before the epoch round the same way as after it.
    return timeUs >= 0 ? timeUs / 1000 : -((-timeUs + 999) / 1000);
}

QString formatLogConsoleLine(const LogRecord &record)
{
    const qint64 ms = record.timeMs();
    const int micros = int(record.timeUs - ms * 1000);
    QString time = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(
        QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (micros != 0)
        time += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    return QStringLiteral("[%1] [%2] %3").arg(logLevelName(record.level), time, record.message);
}

} // namespace halvane
