#include "storage/file_index_database.h"

#include "storage/entries_table_schema.h"
#include "storage/profile_database_dir.h"
#include "storage/sql_access.h"
#include "storage/storage_error.h"

#include <QDir>
#include <QSqlError>

namespace halvane {

namespace {

// The folder listing's order and the name search; made at every open, so stored indexes gain them.
const char *const kIndexStatements[] = {
    "CREATE INDEX IF NOT EXISTS entries_parent_order ON entries (parent_id, is_folder DESC, name COLLATE NOCASE)",
    "CREATE INDEX IF NOT EXISTS entries_name ON entries (name COLLATE NOCASE)",
};
const char kRebuildTable[] = "entries_rebuild";

void createIndexes(QSqlDatabase &db)
{
    for (const char *statement : kIndexStatements)
        execSql(db, QString::fromLatin1(statement));
}

const char kUpsert[]
    = "INSERT INTO %1 (id, name, filePath, file_size, parent_id, updated_at, type, etag, is_folder) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
      "ON CONFLICT(id) DO UPDATE SET name = excluded.name, filePath = excluded.filePath, "
      "file_size = excluded.file_size, parent_id = excluded.parent_id, updated_at = excluded.updated_at, "
      "type = excluded.type, etag = excluded.etag, is_folder = excluded.is_folder";

void upsertRows(QSqlDatabase &db, const QList<EntryRow> &rows, const QString &table = QStringLiteral("entries"))
{
    QSqlQuery query(db);
    if (!query.prepare(QString::fromLatin1(kUpsert).arg(table)))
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
    DatabaseSchema schema = entriesTableSchema(kVersion, kCreateStatement);
    schema.afterOpen = [](QSqlDatabase &db) {
        // A rebuild cut short by the end of the process leaves its table behind.
        execSql(db, QStringLiteral("DROP TABLE IF EXISTS ") + QLatin1String(kRebuildTable));
        createIndexes(db);
    };
    return schema;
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

QFuture<void> FileIndexDatabase::beginRebuild()
{
    return m_worker->run([](QSqlDatabase &db) {
        const QString table = QLatin1String(kRebuildTable);
        execSql(db, QStringLiteral("DROP TABLE IF EXISTS ") + table);
        QString create = QString::fromLatin1(kCreateStatement);
        create.replace(QStringLiteral("entries ("), table + QStringLiteral(" ("));
        execSql(db, create);
    });
}

QFuture<void> FileIndexDatabase::insertRebuildRows(const QList<EntryRow> &rows)
{
    return m_worker->run([rows](QSqlDatabase &db) {
        if (rows.isEmpty())
            return;
        SqlTransaction transaction(db);
        upsertRows(db, rows, QLatin1String(kRebuildTable));
        transaction.commit();
    });
}

QFuture<void> FileIndexDatabase::commitRebuild()
{
    return m_worker->run([](QSqlDatabase &db) {
        SqlTransaction transaction(db);
        execSql(db, QStringLiteral("DROP TABLE entries"));
        execSql(db, QStringLiteral("ALTER TABLE ") + QLatin1String(kRebuildTable) + QStringLiteral(" RENAME TO entries"));
        createIndexes(db);
        transaction.commit();
    });
}

QFuture<void> FileIndexDatabase::abandonRebuild()
{
    return m_worker->run([](QSqlDatabase &db) {
        execSql(db, QStringLiteral("DROP TABLE IF EXISTS ") + QLatin1String(kRebuildTable));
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
