#include "storage/file_index_database.h"

#include "storage/entries_table_schema.h"
#include "storage/profile_database_dir.h"
#include "storage/sql_access.h"
#include "storage/storage_error.h"

#include <QDir>
#include <QSqlError>

namespace halvane {

namespace {

const char kUpsert[]
    = "INSERT INTO entries (id, name, filePath, file_size, parent_id, updated_at, type, etag, is_folder) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
      "ON CONFLICT(id) DO UPDATE SET name = excluded.name, filePath = excluded.filePath, "
      "file_size = excluded.file_size, parent_id = excluded.parent_id, updated_at = excluded.updated_at, "
      "type = excluded.type, etag = excluded.etag, is_folder = excluded.is_folder";

void upsertRows(QSqlDatabase &db, const QList<EntryRow> &rows)
{
    QSqlQuery query(db);
    if (!query.prepare(QString::fromLatin1(kUpsert)))
        throw StorageError(query.lastError().text());
    for (const EntryRow &row : rows) {
        const SqlRow values = row.indexRow();
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values.at(i).second);
        if (!query.exec())
            throw StorageError(
                QStringLiteral("Could not store the entry %1: %2").arg(row.id, query.lastError().text()));
    }
}

} // namespace

DatabaseSchema FileIndexDatabase::schema()
{
    return entriesTableSchema(kVersion, kCreateStatement);
}

std::shared_ptr<FileIndexDatabase> FileIndexDatabase::open(
    const QString &supportDir, const QString &storageId)
{
    const QString dir = profileDatabaseDir(supportDir, storageId);
    auto database = std::make_shared<FileIndexDatabase>(
        openDatabase(dir + QLatin1Char('/') + QLatin1String(kFileName), schema()));
    database->m_storageId = storageId;
    return database;
}

FileIndexDatabase::FileIndexDatabase(std::shared_ptr<DatabaseWorker> worker)
    : m_worker(std::move(worker))
{ }

QFuture<void> FileIndexDatabase::insertEntryRows(const QList<EntryRow> &rows)
{
    return m_worker->run([rows](QSqlDatabase &db) {
        if (rows.isEmpty())
            return;
        SqlTransaction transaction(db);
        upsertRows(db, rows);
        transaction.commit();
    });
}

QFuture<void> FileIndexDatabase::deleteEntryRow(const QString &id)
{
    return m_worker->run([id](QSqlDatabase &db) {
        deleteRows(db, QStringLiteral("entries"), QStringLiteral("id = ?"), { id });
    });
}

QFuture<void> FileIndexDatabase::clearEntries()
{
    return m_worker->run([](QSqlDatabase &db) { deleteRows(db, QStringLiteral("entries")); });
}

QFuture<void> FileIndexDatabase::replaceAllEntries(const QList<EntryRow> &rows)
{
    return m_worker->run([rows](QSqlDatabase &db) {
        SqlTransaction transaction(db);
        deleteRows(db, QStringLiteral("entries"));
        upsertRows(db, rows);
        transaction.commit();
    });
}

QFuture<EntryPage> FileIndexDatabase::queryEntries(int page, bool hideDotFiles, const ListingPageQuery &query)
{
    return m_worker->run([page, hideDotFiles, query](QSqlDatabase &db) {
        const SqlClause where = entriesWhereClause(query, hideDotFiles, NameFilterStyle::NamesRequired);
        return readEntryPage(db, QStringLiteral("entries"), where, entriesOrderClause(query, true), page);
    });
}

FileIndexStore::FileIndexStore(QString supportDir)
    : m_supportDir(std::move(supportDir))
{ }

std::shared_ptr<FileIndexDatabase> FileIndexStore::fileEntriesDatabase(const QString &storageId)
{
    QMutexLocker lock(&m_mutex);
    if (!m_current || m_current->storageId() != storageId)
        m_current = FileIndexDatabase::open(m_supportDir, storageId);
    return m_current;
}

} // namespace halvane
