#pragma once

#include "core/logging/log.h"
#include "core/logging/log_record.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace halvane {

// The application database ("quarn.sqlite") and its "logs" table, owned by a thread of its own
// that holds the one connection. Any thread may queue rows; they are written in batches, in the
// order queued. Reads first write what was queued before them.
class LogDatabase
{
public:
    static constexpr int kSchemaVersion = 1;
    // The trim keeps the rows above the highest id minus this many.
    static constexpr qint64 kTrimKeep = 20000;

    // Starts the thread, opens the file and creates the table when missing; blocks until that is
    // done and throws std::runtime_error when it fails.
    static std::shared_ptr<LogDatabase> open(const QString &filePath);
    ~LogDatabase();
    LogDatabase(const LogDatabase &) = delete;
    LogDatabase &operator=(const LogDatabase &) = delete;

    QString filePath() const;

    // Queues one row; returns at once. A row that fails to insert is reported to the failure
    // handler and lost from the table only.
    void insert(const LogRecord &record);
    // Blocks until every row queued so far is written (or failed).
    void flush();
    // Receives the error text of a failed insert; by default it goes to standard output.
    void setInsertFailureHandler(std::function<void(const QString &)> handler);

    // Every row, highest id first.
    QFuture<QList<Log>> readAllLogs();
    // The rows of readAllLogs whose context1 equals the text.
    QFuture<QList<Log>> readLogsOfContext(const QString &context);
    QFuture<qint64> rowCount();
    // 0 when the table is empty.
    QFuture<qint64> largestId();
    QFuture<void> deleteRowsBelow(qint64 id);
    // The logs screen's clear: every row goes, the ids keep counting.
    QFuture<void> clearLogs();
    // With more than kTrimKeep rows, deletes those whose id is below the highest id minus kTrimKeep.
    // Gives the number of rows deleted.
    QFuture<qint64> trim();

private:
    LogDatabase();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace halvane
