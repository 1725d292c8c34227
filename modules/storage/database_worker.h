#pragma once

#include <QFuture>
#include <QPromise>
#include <QSqlDatabase>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

class QObject;
class QThread;

namespace halvane {

// How a database file is brought to its version. The stored version lives in PRAGMA user_version.
// A new file (version 0) runs `create`; an older one runs `upgrade` with the stored and the wanted
// version. Either runs in one transaction with the version update, so a failure leaves the file as
// it was. `afterOpen` runs after that, outside the transaction.
struct DatabaseSchema
{
    int version = 1;
    std::function<void(QSqlDatabase &db)> create;
    std::function<void(QSqlDatabase &db, int oldVersion, int newVersion)> upgrade;
    std::function<void(QSqlDatabase &db)> afterOpen;
};

// One SQLite file with its one connection on a thread of its own. Jobs run one after another in
// the order they were given; a job that runs after a failed open fails with the open's error.
// Jobs must not hold a shared_ptr to their own worker.
class DatabaseWorker
{
public:
    DatabaseWorker(const QString &filePath, DatabaseSchema schema);
    ~DatabaseWorker();
    DatabaseWorker(const DatabaseWorker &) = delete;
    DatabaseWorker &operator=(const DatabaseWorker &) = delete;

    QString filePath() const { return m_filePath; }
    // Finishes when the file is open and at its version; carries the open's error otherwise.
    QFuture<void> opened() const { return m_opened; }

    template <typename Job> auto run(Job job) -> QFuture<std::invoke_result_t<Job &, QSqlDatabase &>>
    {
        using Result = std::invoke_result_t<Job &, QSqlDatabase &>;
        auto promise = std::make_shared<QPromise<Result>>();
        QFuture<Result> future = promise->future();
        promise->start();
        post([promise, job](QSqlDatabase *db, const std::exception_ptr &openError) mutable {
            try {
                if (openError)
                    std::rethrow_exception(openError);
                if constexpr (std::is_void_v<Result>)
                    job(*db);
                else
                    promise->addResult(job(*db));
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }

private:
    void post(std::function<void(QSqlDatabase *db, const std::exception_ptr &openError)> job);
    void openOnThread(const DatabaseSchema &schema);

    QString m_filePath;
    QString m_connectionName;
    QThread *m_thread = nullptr;
    QObject *m_context = nullptr; // lives on m_thread
    QSqlDatabase m_db; // used on m_thread only
    std::exception_ptr m_openError; // set on m_thread before any job runs
    QFuture<void> m_opened;
};

// The worker of a file, shared by every caller while any of them holds it ("one pending open").
std::shared_ptr<DatabaseWorker> openDatabase(const QString &filePath, const DatabaseSchema &schema);

// The version stored in a file; 0 for a new one.
int storedSchemaVersion(QSqlDatabase &db);

} // namespace halvane
