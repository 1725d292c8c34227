/*
 * Keeps a local SQL index of one profile's entries and answers paged folder and name queries from
 * it. The operations are jobs handed to a worker and return futures. Jobs that change the entries
 * table clear the shared match counts, which queryEntries fills again. A rebuild can use a second
 * table: beginRebuild, then insertRebuildRows per batch, then commitRebuild to swap it in or
 * abandonRebuild to drop it. FileIndexStore keeps the index it last opened.
 */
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
    "CREATE INDEX IF NOT EXISTS entries_parent_order ON entries (parent_id, is_folder DESC, name COLLATE "
    "NOCASE)",
    "CREATE INDEX IF NOT EXISTS entries_name ON entries (name COLLATE NOCASE)",
};
const char kRebuildTable[] = "entries_rebuild";

// Name search without reading every row: a trigram index of the names, kept by triggers. It only
// narrows the rows; the search's own LIKE still decides.
const char *const kNameSearchTriggers[] = {
    "CREATE TRIGGER IF NOT EXISTS entries_names_insert AFTER INSERT ON entries BEGIN "
    "INSERT INTO entries_names (rowid, name) VALUES (new.rowid, new.name); END",
    "CREATE TRIGGER IF NOT EXISTS entries_names_delete AFTER DELETE ON entries BEGIN "
    "INSERT INTO entries_names (entries_names, rowid, name) VALUES ('delete', old.rowid, old.name); END",
    "CREATE TRIGGER IF NOT EXISTS entries_names_update AFTER UPDATE ON entries BEGIN "
    "INSERT INTO entries_names (entries_names, rowid, name) VALUES ('delete', old.rowid, old.name); "
    "INSERT INTO entries_names (rowid, name) VALUES (new.rowid, new.name); END",
};
// Trigram phrases need three characters.
constexpr int kMinIndexedSearch = 3;

// Runs at every open and again after a rebuild's swap, so each statement must tolerate what exists
// already. The first index has the order of a folder listing by name, so SQLite can return those
// rows without sorting them.
void createIndexes(QSqlDatabase &db)
{
    for (const char *statement : kIndexStatements)
        execSql(db, QString::fromLatin1(statement));
    // Asked before the virtual table is created, as afterwards the answer would always be 1.
    // Triggers see only later changes, so rows that are already stored need one 'rebuild' to
    // become searchable.
    const bool fresh
        = selectValue(db,
              QStringLiteral(
                  "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'entries_names'"))
              .toInt()
        == 0;
    // With content='entries' the names themselves stay in entries and this table holds only their
    // trigrams. The delete and update triggers must therefore pass the old name, which FTS5 needs
    // to remove the right trigrams.
    execSql(db,
        QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS entries_names USING fts5(name, content='entries', "
                       "content_rowid='rowid', tokenize='trigram', detail='none')"));
    for (const char *statement : kNameSearchTriggers)
        execSql(db, QString::fromLatin1(statement));
    if (fresh)
        execSql(db, QStringLiteral("INSERT INTO entries_names (entries_names) VALUES ('rebuild')"));
}

// Updating on conflict keeps the row's rowid and, in entries, fires the update trigger, so
// entries_names stays in step.
const char kUpsert[]
    = "INSERT INTO %1 (id, name, filePath, file_size, parent_id, updated_at, type, etag, is_folder) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
      "ON CONFLICT(id) DO UPDATE SET name = excluded.name, filePath = excluded.filePath, "
      "file_size = excluded.file_size, parent_id = excluded.parent_id, updated_at = excluded.updated_at, "
      "type = excluded.type, etag = excluded.etag, is_folder = excluded.is_folder";

// The table name replaces %1 because SQL cannot bind an identifier. The statement is prepared
// once, and each row sets all nine positions anew. When an id repeats within the list, the last
// row wins.
void upsertRows(
    QSqlDatabase &db, const QList<EntryRow> &rows, const QString &table = QStringLiteral("entries"))
{
    QSqlQuery query(db);
    if (!query.prepare(QString::fromLatin1(kUpsert).arg(table)))
        throw StorageError(query.lastError().text());
    for (const EntryRow &row : rows) {
        row.bindIndexRow(query);
        // A NULL name, filePath or type breaks the table's not null rule and throws here, before
        // the caller reaches commit().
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
        // A cache of the remote listing, rebuilt at will: commits need not wait for the disk.
        execSql(db, QStringLiteral("PRAGMA journal_mode=WAL"));
        execSql(db, QStringLiteral("PRAGMA synchronous=NORMAL"));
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
    return m_worker->run([rows, counts = m_counts](QSqlDatabase &db) {
        if (rows.isEmpty())
            return;
        counts->counts.clear();
        SqlTransaction transaction(db);
        upsertRows(db, rows);
        transaction.commit();
    });
}

QFuture<void> FileIndexDatabase::deleteEntryRow(const QString &id)
{
    return m_worker->run([id, counts = m_counts](QSqlDatabase &db) {
        counts->counts.clear();
        deleteRows(db, QStringLiteral("entries"), QStringLiteral("id = ?"), { id });
    });
}

QFuture<void> FileIndexDatabase::clearEntries()
{
    return m_worker->run([counts = m_counts](QSqlDatabase &db) {
        counts->counts.clear();
        deleteRows(db, QStringLiteral("entries"));
    });
}

QFuture<void> FileIndexDatabase::replaceAllEntries(const QList<EntryRow> &rows)
{
    return m_worker->run([rows, counts = m_counts](QSqlDatabase &db) {
        counts->counts.clear();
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
        // Clears what an unfinished rebuild left, because the create statement says "if not
        // exists" and would keep the old rows.
        execSql(db, QStringLiteral("DROP TABLE IF EXISTS ") + table);
        QString create = QString::fromLatin1(kCreateStatement);
        // One column definition serves both tables. "entries (" occurs once in the text, so only
        // the table's name changes, to "entries_rebuild (".
        create.replace(QStringLiteral("entries ("), table + QStringLiteral(" ("));
        execSql(db, create);
    });
}

QFuture<void> FileIndexDatabase::insertRebuildRows(const QList<EntryRow> &rows)
{
    return m_worker->run([rows](QSqlDatabase &db) {
        if (rows.isEmpty())
            return;
        // Each batch commits by itself. The counts are kept, because the entries table that
        // queries read has not changed.
        SqlTransaction transaction(db);
        upsertRows(db, rows, QLatin1String(kRebuildTable));
        transaction.commit();
    });
}

QFuture<void> FileIndexDatabase::commitRebuild()
{
    return m_worker->run([counts = m_counts](QSqlDatabase &db) {
        counts->counts.clear();
        SqlTransaction transaction(db);
        // Dropping the table also drops its indexes and triggers, so createIndexes has to run
        // after the rename to make them for the new table.
        execSql(db, QStringLiteral("DROP TABLE entries"));
        execSql(db,
            QStringLiteral("ALTER TABLE ") + QLatin1String(kRebuildTable)
                + QStringLiteral(" RENAME TO entries"));
        createIndexes(db);
        // createIndexes finds entries_names in place and skips its own fill, but the trigrams
        // still describe the dropped rows; this reads in the new names.
        execSql(db, QStringLiteral("INSERT INTO entries_names (entries_names) VALUES ('rebuild')"));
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
    return m_worker->run([page, hideDotFiles, query, counts = m_counts](QSqlDatabase &db) {
        SqlClause where = entriesWhereClause(query, hideDotFiles, NameFilterStyle::NamesRequired);
        const QString search = query.value(QStringLiteral("query")).toString();
        // Text of two characters such as "ab" relies on the plain LIKE alone. "abc" adds the rowid
        // filter, with its argument last to match the order of the placeholders.
        if (search.size() >= kMinIndexedSearch) {
            // Unescaped: a '%' or '_' of the text only widens the candidates the LIKE above then checks.
            where.text += QStringLiteral(" and rowid in (SELECT rowid FROM entries_names WHERE name LIKE ?)");
            where.args.append(QLatin1Char('%') + search + QLatin1Char('%'));
        }
        // The key joins the clause and its arguments, parted by a null character so that "ab", "c"
        // and "a", "bc" stay distinct. Page and sort order are left out, as they do not change the
        // count.
        QString countKey = where.text;
        for (const QVariant &arg : where.args)
            countKey += QChar(0) + arg.toString();
        // Page 1 always counts: it starts a listing, and another process may have written meanwhile.
        const auto known = page == 1 ? counts->counts.constEnd() : counts->counts.constFind(countKey);
        EntryPage result
            = readEntryPage(db, QStringLiteral("entries"), where, entriesOrderClause(query, true), page,
                known == counts->counts.constEnd() ? std::nullopt : std::optional<qint64>(*known));
        counts->counts.insert(countKey, result.totalCount);
        return result;
    });
}

FileIndexStore::FileIndexStore(QString supportDir)
    : m_supportDir(std::move(supportDir))
{ }

std::shared_ptr<FileIndexDatabase> FileIndexStore::fileEntriesDatabase(const QString &storageId)
{
    // Held during the open, so two callers asking for the same new id share one object. A failed
    // open throws before the assignment and keeps the previous index; a replaced one lives on
    // while others hold it.
    QMutexLocker lock(&m_mutex);
    if (!m_current || m_current->storageId() != storageId)
        m_current = FileIndexDatabase::open(m_supportDir, storageId);
    return m_current;
}

} // namespace halvane
