/*
 * Two scoped collectors that let a test read what was logged while they live. One replaces the
 * process-wide Qt message handler, the other subscribes to the Logger and filters by name. Both
 * may be filled from other threads, so they append under a mutex and hand out copies.
 */
#pragma once

#include "core/logging/logger.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace halvane::test {

// Collects the debug lines (qDebug) written while it lives, from any thread.
class DebugLineCapture
{
public:
    // One capture may live at a time: there is a single current() slot, and the destructor sets it
    // to null.
    DebugLineCapture()
    {
        QMutexLocker lock(&mutex());
        current() = this;
        m_previous = qInstallMessageHandler(&DebugLineCapture::handle);
    }
    ~DebugLineCapture()
    {
        QMutexLocker lock(&mutex());
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }

    QStringList lines() const
    {
        QMutexLocker lock(&mutex());
        return m_lines;
    }
    // Matches whole lines, not parts of them, on a copy taken under the lock.
    int count(const QString &line) const { return int(lines().count(line)); }
    bool contains(const QString &line) const { return lines().contains(line); }

private:
    // Nothing is passed on to m_previous, so messages are not printed while a capture lives.
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        QMutexLocker lock(&mutex());
        if (current() && type == QtDebugMsg)
            current()->m_lines.append(message);
    }
    // Recursive, so that a message written by a thread already holding the lock does not deadlock
    // in handle().
    static QRecursiveMutex &mutex()
    {
        static QRecursiveMutex instance;
        return instance;
    }
    static DebugLineCapture *&current()
    {
        static DebugLineCapture *instance = nullptr;
        return instance;
    }

    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};

// Collects the records of one named logger while it lives.
class LoggerCapture
{
public:
    explicit LoggerCapture(QString name)
        : m_name(std::move(name))
    {
        // The callback keeps this, so the subscription must end with the object; the destructor
        // sees to that.
        m_subscription = Logger::subscribe([this](const LogRecord &record) {
            if (record.loggerName != m_name)
                return;
            QMutexLocker lock(&m_mutex);
            m_records.append(record);
        });
    }
    ~LoggerCapture() { Logger::unsubscribe(m_subscription); }

    QStringList messages() const
    {
        QMutexLocker lock(&m_mutex);
        QStringList result;
        for (const LogRecord &record : m_records)
            result.append(record.message);
        return result;
    }
    QList<LogRecord> records() const
    {
        QMutexLocker lock(&m_mutex);
        return m_records;
    }

private:
    QString m_name;
    int m_subscription = 0;
    // Mutable because the const readers lock it too.
    mutable QMutex m_mutex;
    QList<LogRecord> m_records;
};

} // namespace halvane::test
