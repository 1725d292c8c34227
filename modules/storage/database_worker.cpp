/*
 * Runs each SQLite connection on a thread of its own and shares workers between callers by file
 * path. The constructor starts the thread and queues the open; post queues jobs behind it on the
 * same context object, so the event loop's order is the job order. An open error is kept and
 * handed to every later job. The destructor closes the connection on its own thread before that
 * thread ends.
 */
#include "storage/database_worker.h"

#include "core/util/private_folder.h"

#include "storage/sql_access.h"
#include "storage/storage_error.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlError>
#include <QThread>

#include <thread>

namespace halvane {

namespace {

// Makes connection names unique, since Qt replaces an existing connection when a name is used
// again.
QAtomicInteger<int> connectionCounter;

} // namespace

int storedSchemaVersion(QSqlDatabase &db)
{
    return selectValue(db, QStringLiteral("PRAGMA user_version")).toInt();
}

DatabaseWorker::DatabaseWorker(const QString &filePath, DatabaseSchema schema)
    : m_filePath(filePath)
    , m_connectionName(QStringLiteral("halvane-db-%1").arg(connectionCounter.fetchAndAddOrdered(1)))
    , m_thread(new QThread)
    , m_context(new QObject)
{
    m_thread->setObjectName(QStringLiteral("Database ") + QFileInfo(filePath).fileName());
    // Queued calls run on the thread their context object lives on, which is why the context is
    // moved before anything is posted.
    m_context->moveToThread(m_thread);
    m_thread->start();

    auto promise = std::make_shared<QPromise<void>>();
    m_opened = promise->future();
    promise->start();
    // Being queued first, the open has finished or failed before any job runs, so jobs can read
    // m_openError without a lock.
    QMetaObject::invokeMethod(
        m_context,
        [this, promise, schema] {
            try {
                openOnThread(schema);
            } catch (...) {
                m_openError = std::current_exception();
                promise->setException(m_openError);
            }
            promise->finish();
        },
        Qt::QueuedConnection);
}

DatabaseWorker::~DatabaseWorker()
{
    // Waiting here for our own thread would never return.
    if (QThread::currentThread() == m_thread) {
        // The last holder let go inside a job or a continuation on our own thread: close here and
        // let another thread wait for this one to end.
        m_db.close();
        // The handle is released before removeDatabase, because Qt warns about a connection that
        // is still in use.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        m_thread->quit();
        std::thread([thread = m_thread, context = m_context] {
            thread->wait();
            delete context;
            delete thread;
        }).detach();
        return;
    }
    // The close queues behind jobs already posted, so those still run before the thread quits.
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            m_db.close();
            m_db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connectionName);
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    m_thread->wait();
    delete m_context;
    delete m_thread;
}

void DatabaseWorker::post(std::function<void(QSqlDatabase *, const std::exception_ptr &)> job)
{
    QMetaObject::invokeMethod(
        m_context, [this, job] { job(&m_db, m_openError); }, Qt::QueuedConnection);
}

void DatabaseWorker::openOnThread(const DatabaseSchema &schema)
{
    // Made 0600 before SQLite opens it, so the database and its journals are ours alone.
    try {
        ensurePrivateFile(m_filePath);
    } catch (const PrivateFolderError &error) {
        throw StorageError(QStringLiteral("Could not open %1: %2").arg(m_filePath, error.message()));
    }
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(m_filePath);
    if (!m_db.open())
        throw StorageError(QStringLiteral("Could not open %1: %2").arg(m_filePath, m_db.lastError().text()));

    const int stored = storedSchemaVersion(m_db);
    if (stored > schema.version) {
        // Writing an older version over it would lose what the newer one stored.
        throw StorageError(QStringLiteral("%1 has version %2, newer than the version %3 this Halvane reads")
                               .arg(QFileInfo(m_filePath).fileName())
                               .arg(stored)
                               .arg(schema.version));
    }
    // With version 2 stored and 4 wanted, upgrade gets (2, 4) and user_version becomes 4. With a
    // callback missing, only the number is written.
    if (stored < schema.version) {
        SqlTransaction transaction(m_db);
        if (stored == 0) {
            if (schema.create)
                schema.create(m_db);
        } else if (schema.upgrade) {
            schema.upgrade(m_db, stored, schema.version);
        }
        execSql(m_db, QStringLiteral("PRAGMA user_version = %1").arg(schema.version));
        transaction.commit();
    }
    if (schema.afterOpen)
        schema.afterOpen(m_db);
}

std::shared_ptr<DatabaseWorker> openDatabase(const QString &filePath, const DatabaseSchema &schema)
{
    static QMutex mutex;
    // Weak pointers let a worker end with its last holder; an expired entry is replaced by the
    // next open.
    static QHash<QString, std::weak_ptr<DatabaseWorker>> open;
    const QString key = QFileInfo(filePath).absoluteFilePath();
    // Held across lookup and insert, so two callers cannot both create a worker for one path. The
    // file itself opens later, on the worker's thread.
    QMutexLocker lock(&mutex);
    if (auto existing = open.value(key).lock())
        return existing;
    auto worker = std::make_shared<DatabaseWorker>(key, schema);
    open.insert(key, worker);
    return worker;
}

} // namespace halvane
