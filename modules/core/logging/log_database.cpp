/*
 * Stores log records in an SQLite table through one worker thread that owns the connection. insert
 * only queues a record and posts a drain, so the logging thread does not wait for the disk; the
 * other operations go through Impl::call, which posts a job and returns a future. Each job drains
 * the queue first, so a read sees the records inserted before it was requested. open must succeed
 * before anything else is called, and the destructor writes what is still queued before it ends
 * the thread.
 */
#include "core/logging/log_database.h"

#include "core/util/private_folder.h"

#include <QAtomicInteger>
#include <QMutex>
#include <QPromise>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <cstdio>
#include <stdexcept>

namespace halvane {

namespace {

// AUTOINCREMENT never gives an id twice, even after rows are deleted, so a larger id always means
// a later insert. The sorting by id and the trimming rest on this.
const char kCreateLogsTable[] = "CREATE TABLE IF NOT EXISTS logs ("
                                "id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                                "message TEXT NOT NULL, "
                                "level TEXT NOT NULL, "
                                "created_at_ms INTEGER NOT NULL DEFAULT 1, "
                                "context1 TEXT NOT NULL, "
                                "context2 TEXT NOT NULL)";

// The placeholders are bound by position in drain, so the order of columns must match there.
const char kInsertLog[]
    = "INSERT INTO logs (message, level, created_at_ms, context1, context2) VALUES (?, ?, ?, ?, ?)";
// readRows picks columns by index 0 to 5; keep both in the same order.
const char kSelectColumns[] = "SELECT id, message, level, created_at_ms, context1, context2 FROM logs";

// Qt's connection names are shared by the whole process, so each opened database takes its own
// number.
QAtomicInteger<int> connectionCounter;

[[noreturn]] void fail(const QString &what, const QSqlError &error)
{
    throw std::runtime_error((what + QStringLiteral(": ") + error.text()).toStdString());
}

// Values are bound in list order to the "?" marks. Any failure becomes an exception, which call
// hands to the future.
QSqlQuery run(QSqlDatabase &db, const QString &sql, const QVariantList &args = {})
{
    QSqlQuery query(db);
    if (!query.prepare(sql))
        fail(QStringLiteral("Could not prepare a logs statement"), query.lastError());
    for (const QVariant &arg : args)
        query.addBindValue(arg);
    if (!query.exec())
        fail(QStringLiteral("A logs statement failed"), query.lastError());
    return query;
}

QList<Log> readRows(QSqlQuery &query)
{
    QList<Log> rows;
    while (query.next()) {
        Log row;
        row.id = query.value(0).toLongLong();
        row.message = query.value(1).toString();
        row.level = query.value(2).toString();
        row.createdAtMs = query.value(3).toLongLong();
        row.context1 = query.value(4).toString();
        row.context2 = query.value(5).toString();
        rows.append(row);
    }
    return rows;
}

qint64 scalar(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query = run(db, sql);
    if (!query.next())
        throw std::runtime_error("A logs count gave no value");
    return query.value(0).toLongLong();
}

// Qt binds a null QString as NULL; every column of a row is required.
QString text(const QString &value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

void printLine(const QString &line)
{
    // Goes straight to stdout and not through a logger, so a failed write does not create another
    // record to write.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace

// The state shared between the callers and the worker thread. queueMutex guards queue, drainPosted
// and onInsertFailure; the connection needs no lock because only the worker touches it.
struct LogDatabase::Impl
{
    QString filePath;
    QString connectionName;
    QThread thread;
    QObject *context = nullptr; // lives in `thread`
    QSqlDatabase db; // used on `thread` only

    QMutex queueMutex;
    QList<LogRecord> queue;
    // True while a posted drain has not yet taken the queue, so a burst of inserts posts one event
    // instead of one per record.
    bool drainPosted = false;
    std::function<void(const QString &)> onInsertFailure = printLine;

    // Runs a job on the database thread and hands its result or exception to the future.
    template <typename R> QFuture<R> call(std::function<R(QSqlDatabase &)> job)
    {
        // Shared because the lambda has to be copyable, as does anything stored in a
        // std::function, while QPromise can only be moved.
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        promise->start();
        QMetaObject::invokeMethod(
            context,
            [this, promise, job] {
                try {
                    drain();
                    if constexpr (std::is_void_v<R>)
                        job(db);
                    else
                        promise->addResult(job(db));
                } catch (...) {
                    // An exception must not leave a Qt event handler; stored here, it is rethrown
                    // in the thread that waits for the future or asks for its result.
                    promise->setException(std::current_exception());
                }
                promise->finish();
            },
            Qt::QueuedConnection);
        return future;
    }

    void drain()
    {
        QList<LogRecord> batch;
        std::function<void(const QString &)> report;
        {
            // The lock is held only for the swap, so inserts go on while the batch is written. The
            // flag is cleared in the same step: a record added afterwards posts a new drain and is
            // not left behind.
            QMutexLocker lock(&queueMutex);
            batch.swap(queue);
            drainPosted = false;
            report = onInsertFailure;
        }
        // Usual when a job has already drained the queue before the posted drain got its turn.
        if (batch.isEmpty())
            return;
        // One transaction per batch; a failing row is reported and skipped, the others stay.
        const bool inTransaction = db.transaction();
        QSqlQuery query(db);
        if (!query.prepare(QString::fromLatin1(kInsertLog))) {
            // Without a prepared statement the whole batch is lost, so the report gives the number
            // of rows.
            report(QStringLiteral("Could not write %1 log rows: %2")
                       .arg(batch.size())
                       .arg(query.lastError().text()));
            if (inTransaction)
                db.rollback();
            return;
        }
        for (const LogRecord &record : batch) {
            // The statement is prepared once and each pass replaces all five values, so nothing
            // carries over from the row before.
            query.bindValue(0, text(record.message));
            query.bindValue(1, logLevelName(record.level));
            query.bindValue(2, record.timeMs());
            query.bindValue(3, text(record.loggerName));
            query.bindValue(4, text(record.stackTrace));
            if (!query.exec())
                report(QStringLiteral("Could not write a log row: ") + query.lastError().text());
        }
        // If no transaction could be started, SQLite has committed each row by itself and there is
        // nothing to do here.
        if (inTransaction && !db.commit()) {
            report(QStringLiteral("Could not write %1 log rows: %2")
                       .arg(batch.size())
                       .arg(db.lastError().text()));
            db.rollback();
        }
    }
};

LogDatabase::LogDatabase()
    : d(std::make_unique<Impl>())
{ }

std::shared_ptr<LogDatabase> LogDatabase::open(const QString &filePath)
{
    std::shared_ptr<LogDatabase> database(new LogDatabase);
    Impl *d = database->d.get();
    d->filePath = filePath;
    d->connectionName = QStringLiteral("halvane-logs-%1").arg(connectionCounter.fetchAndAddOrdered(1));
    d->thread.setObjectName(QStringLiteral("Logs database"));
    d->context = new QObject;
    // The context object must belong to the worker thread before the first call, because queued
    // calls run in the thread of their receiver.
    d->context->moveToThread(&d->thread);
    d->thread.start();

    QFuture<void> opened = d->call<void>([d](QSqlDatabase &db) {
        // Made 0600 before SQLite opens it, so the database and its journals are ours alone.
        ensurePrivateFile(d->filePath);
        // Qt allows a connection to be used only in the thread that created it, so it is made
        // inside the job.
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d->connectionName);
        db.setDatabaseName(d->filePath);
        if (!db.open())
            fail(QStringLiteral("Could not open ") + d->filePath, db.lastError());
        run(db, QString::fromLatin1(kCreateLogsTable));
        QSqlQuery version = run(db, QStringLiteral("PRAGMA user_version"));
        if (version.next() && version.value(0).toInt() == 0)
            run(db, QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    });
    opened.waitForFinished(); // rethrows the open's failure; the destructor stops the thread
    return database;
}

LogDatabase::~LogDatabase()
{
    if (!d->thread.isRunning()) {
        delete d->context;
        return;
    }
    Impl *impl = d.get();
    // Queued behind the jobs already posted, so those finish first. The handle is replaced by an
    // empty one before removeDatabase, since Qt expects no copy of the connection to be in use by
    // then.
    QMetaObject::invokeMethod(
        d->context,
        [impl] {
            impl->drain();
            impl->db.close();
            impl->db = QSqlDatabase();
            QSqlDatabase::removeDatabase(impl->connectionName);
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    d->thread.wait();
    // The context may be deleted from here only because its thread has ended.
    delete d->context;
}

QString LogDatabase::filePath() const
{
    return d->filePath;
}

void LogDatabase::insert(const LogRecord &record)
{
    QMutexLocker lock(&d->queueMutex);
    d->queue.append(record);
    // With 100 inserts before the worker wakes, the first posts the drain and the other 99 only
    // join the queue, to be written in one transaction.
    if (d->drainPosted)
        return;
    d->drainPosted = true;
    Impl *impl = d.get();
    QMetaObject::invokeMethod(
        d->context, [impl] { impl->drain(); }, Qt::QueuedConnection);
}

void LogDatabase::flush()
{
    // The job itself is empty; the drain that call runs before it does the work. Calling this on
    // the database thread would wait for itself forever.
    d->call<void>([](QSqlDatabase &) {}).waitForFinished();
}

// The handler runs on the database thread, outside the mutex, so it may insert records but must
// not call flush. An empty handler brings back printing to stdout.
void LogDatabase::setInsertFailureHandler(std::function<void(const QString &)> handler)
{
    QMutexLocker lock(&d->queueMutex);
    d->onInsertFailure = handler ? std::move(handler) : printLine;
}

QFuture<QList<Log>> LogDatabase::readAllLogs()
{
    return d->call<QList<Log>>([](QSqlDatabase &db) {
        QSqlQuery query = run(db, QString::fromLatin1(kSelectColumns) + QStringLiteral(" ORDER BY id DESC"));
        return readRows(query);
    });
}

QFuture<QList<Log>> LogDatabase::readLogsOfContext(const QString &context)
{
    // The name is copied into the job, which may run after this method has returned.
    return d->call<QList<Log>>([context](QSqlDatabase &db) {
        QSqlQuery query = run(db,
            QString::fromLatin1(kSelectColumns) + QStringLiteral(" WHERE context1 = ? ORDER BY id DESC"),
            { context });
        return readRows(query);
    });
}

QFuture<qint64> LogDatabase::rowCount()
{
    return d->call<qint64>(
        [](QSqlDatabase &db) { return scalar(db, QStringLiteral("SELECT COUNT(*) FROM logs")); });
}

QFuture<qint64> LogDatabase::largestId()
{
    // MAX over an empty table is NULL; COALESCE turns it into 0.
    return d->call<qint64>(
        [](QSqlDatabase &db) { return scalar(db, QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM logs")); });
}

QFuture<void> LogDatabase::deleteRowsBelow(qint64 id)
{
    // The row with the given id stays: 5 deletes ids 1 to 4.
    return d->call<void>(
        [id](QSqlDatabase &db) { run(db, QStringLiteral("DELETE FROM logs WHERE id < ?"), { id }); });
}

QFuture<void> LogDatabase::clearLogs()
{
    // Ids go on from the last one after this and do not start at 1 again.
    return d->call<void>([](QSqlDatabase &db) { run(db, QStringLiteral("DELETE FROM logs")); });
}

QFuture<qint64> LogDatabase::trim()
{
    // All steps run in one job on the only thread that writes through this connection, so none of
    // its queued records can land between the count and the delete.
    return d->call<qint64>([](QSqlDatabase &db) -> qint64 {
        if (scalar(db, QStringLiteral("SELECT COUNT(*) FROM logs")) <= kTrimKeep)
            return 0;
        const qint64 below = scalar(db, QStringLiteral("SELECT MAX(id) FROM logs")) - kTrimKeep;
        QSqlQuery query = run(db, QStringLiteral("DELETE FROM logs WHERE id < ?"), { below });
        return query.numRowsAffected();
    });
}

} // namespace halvane
