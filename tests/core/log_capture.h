#pragma once

#include "core/logging/logger.h"

#include <QList>
#include <QMutex>

namespace halvane::test {

// Collects the records of the logger "instance" while it lives.
class InstanceLogCapture
{
public:
    InstanceLogCapture()
    {
        m_subscription = Logger::subscribe([this](const LogRecord &record) {
            if (record.loggerName != QLatin1String(kInstanceLoggerName))
                return;
            QMutexLocker lock(&m_mutex);
            m_records.append(record);
        });
    }
    ~InstanceLogCapture() { Logger::unsubscribe(m_subscription); }

    QList<LogRecord> records() const
    {
        QMutexLocker lock(&m_mutex);
        return m_records;
    }
    QList<LogRecord> atLevel(int level) const
    {
        QList<LogRecord> result;
        for (const LogRecord &record : records()) {
            if (record.level == level)
                result.append(record);
        }
        return result;
    }

private:
    int m_subscription = 0;
    mutable QMutex m_mutex;
    QList<LogRecord> m_records;
};

} // namespace halvane::test
