/*
 * Keeps the tree of offline entries in one SQLite table per profile and deletes local copies once
 * no row needs them. OfflineFilesStore opens each profile's database on first use and hands out
 * the same instance afterwards. Inserts, listings and removals run as jobs on the DatabaseWorker.
 * A removal gathers the rows below the given folders, deletes all rows in one transaction and only
 * then touches the files, so the table decides which copies are still in use.
 */
#include "storage/offline_files_database.h"

#include "core/logging/logger.h"
#include "storage/entries_table_schema.h"
#include "storage/profile_database_dir.h"
#include "storage/sql_access.h"
#include "storage/storage_error.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace halvane {

namespace {

// Keeps each delete statement well below SQLite's limit of bound values.
constexpr qsizetype kDeleteChunk = 200;

// Entries with the same non-empty etag share one copy: ids "f1" and "f2" with etag "e9" both give
// "e9". Without an etag the id is the name.
QString defaultCacheId(const EntryRow &entry)
{
    return entry.etag && !entry.etag->isEmpty() ? *entry.etag : entry.id;
}

// Copy names are joined to the offline folder before a delete, so a name with a separator or ".."
// could reach a file outside it.
bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// Each entry binds one or two values, so a statement holds at most 400; 450 entries go out as 200,
// 200 and 50. A root entry needs its own condition, because "parent_id = ?" does not match NULL.
void deleteEntryRows(QSqlDatabase &db, const QList<EntryRow> &entries)
{
    for (qsizetype start = 0; start < entries.size(); start += kDeleteChunk) {
        QStringList conditions;
        QVariantList args;
        for (const EntryRow &entry : entries.mid(start, kDeleteChunk)) {
            if (entry.parentId.isEmpty()) {
                conditions.append(QStringLiteral("(id = ? and (parent_id is null or parent_id = ''))"));
                args.append(entry.id);
            } else {
                conditions.append(QStringLiteral("(id = ? and parent_id = ?)"));
                args << entry.id << entry.parentId;
            }
        }
        deleteRows(db, QStringLiteral("entries"), conditions.join(QStringLiteral(" or ")), args);
    }
}

} // namespace

DatabaseSchema OfflineFilesDatabase::schema()
{
    DatabaseSchema schema = entriesTableSchema(kVersion, kCreateStatement);
    // Files of early versions may lack the column; for all others this fails as a duplicate.
    schema.afterOpen = [](QSqlDatabase &db) {
        // A new file takes the duplicate path too, since the create statement already has
        // filePath. Any other StorageError is logged and not passed on.
        try {
            execSql(db, QStringLiteral("ALTER TABLE entries ADD filePath text;"));
        } catch (const StorageError &error) {
            if (!error.message().contains(QLatin1String("duplicate column name")))
                Logger::get(QString::fromLatin1(kInstanceLoggerName))
                    .warning(QStringLiteral("entries table UPGRADE issue") + error.message());
        }
    };
    return schema;
}

std::shared_ptr<OfflineFilesDatabase> OfflineFilesDatabase::open(
    const QString &supportDir, const QString &storageId)
{
    const QString dir = profileDatabaseDir(supportDir, storageId);
    return std::make_shared<OfflineFilesDatabase>(
        openDatabase(dir + QLatin1Char('/') + QLatin1String(kFileName), schema()));
}

OfflineFilesDatabase::OfflineFilesDatabase(std::shared_ptr<DatabaseWorker> worker)
    : m_worker(std::move(worker))
{ }

QFuture<void> OfflineFilesDatabase::insertOfflineEntry(const EntryRow &entry)
{
    return m_worker->run([entry](QSqlDatabase &db) {
        // Delete and insert share a transaction, so a failure between them need not cost the root
        // entry its old row.
        SqlTransaction transaction(db);
        // NULL parents never conflict under the key, so a root entry would otherwise pile up.
        if (entry.parentId.isEmpty())
            deleteRows(
                db, QStringLiteral("entries"), QStringLiteral("id = ? and parent_id is null"), { entry.id });
        insertRow(db, QStringLiteral("entries"), entry.indexRow(), ConflictAlgorithm::Replace);
        transaction.commit();
    });
}

// The "/" before the wildcard stops at folder borders: key "docs/" is cut to "docs" and matches
// the parents "docs" and "docs/2024", but not "docs2". Conditions are joined with "or", so put
// brackets around the text before adding an "and".
SqlClause OfflineFilesDatabase::belowFoldersClause(const QStringList &folderKeys)
{
    SqlClause clause;
    QStringList conditions;
    for (QString key : folderKeys) {
        while (key.endsWith(QLatin1Char('/')))
            key.chop(1);
        conditions.append(QStringLiteral("(parent_id = ? or parent_id like ? escape '\\')"));
        clause.args << key << escapeLikePattern(key) + QStringLiteral("/%");
    }
    // With no keys the clause must match nothing; an empty text would carry no condition at all.
    clause.text = conditions.isEmpty() ? QStringLiteral("1=0") : conditions.join(QStringLiteral(" or "));
    return clause;
}

// Folder keys take precedence over "folderId" in the query. A present but empty list gives no
// rows, while an absent list falls back to "folderId".
QFuture<EntryPage> OfflineFilesDatabase::queryEntriesPage(
    const ListingPageQuery &query, std::optional<int> page, const std::optional<QStringList> &folderKeys)
{
    return m_worker->run([query, page, folderKeys](QSqlDatabase &db) {
        SqlClause where;
        if (folderKeys) {
            where = belowFoldersClause(*folderKeys);
        } else {
            const QVariant folderId = query.value(QStringLiteral("folderId"));
            if (folderId.isNull()) {
                where.text = QStringLiteral("parent_id is null or parent_id = ''");
            } else {
                where.text = QStringLiteral("parent_id = ?");
                where.args.append(folderId.toString());
            }
        }
        return readEntryPage(db, QStringLiteral("entries"), where, entriesOrderClause(query, false), page);
    });
}

// Rows follow the order of the ids. An id given twice gives its rows twice, and one kept in
// several folders gives one row for each.
QFuture<QList<EntryRow>> OfflineFilesDatabase::rowsWithIds(const QStringList &ids)
{
    return m_worker->run([ids](QSqlDatabase &db) {
        QList<EntryRow> rows;
        for (const QString &id : ids) {
            for (const QVariantMap &row : selectRows(db, QStringLiteral("SELECT * FROM entries WHERE id = ?"), { id }))
                rows.append(EntryRow::fromMap(row));
        }
        return rows;
    });
}

QFuture<QList<EntryRow>> OfflineFilesDatabase::removeOfflineEntries(
    const QList<EntryRow> &entries, const OfflineRemovalHooks &hooks)
{
    return m_worker->run([entries, hooks](QSqlDatabase &db) {
        if (entries.isEmpty())
            return QList<EntryRow>();
        const std::function<QString(const EntryRow &)> cacheId
            = hooks.cacheId ? hooks.cacheId : defaultCacheId;

        QList<EntryRow> removed = entries;
        QStringList folderKeys;
        for (const EntryRow &entry : entries) {
            if (entry.isFolder())
                folderKeys.append(entry.id);
        }
        // The contents have to be read before the rows are deleted. A file passed in along with
        // its folder ends up in the result twice; the checked set below keeps its copy from being
        // handled twice.
        if (!folderKeys.isEmpty()) {
            const EntryPage below = readEntryPage(db, QStringLiteral("entries"),
                belowFoldersClause(folderKeys), QStringLiteral("is_folder desc, name asc"), std::nullopt);
            for (EntryRow row : below.entries) {
                if (hooks.resolveNameAndType)
                    hooks.resolveNameAndType(row);
                removed.append(row);
            }
        }

        // Rows go first, so that neither these rows nor rows removed with them count as users of
        // a copy; a copy stays while any remaining row names it, in any folder.
        SqlTransaction transaction(db);
        deleteEntryRows(db, removed);
        QStringList unusedCopies;
        QSet<QString> checked;
        for (const EntryRow &entry : removed) {
            if (entry.isFolder())
                continue;
            const QString copy = cacheId(entry);
            if (checked.contains(copy))
                continue;
            checked.insert(copy);
            bool used = false;
            // The query narrows the rows by etag or id and cacheId then decides, so a cacheId hook
            // must give equal names only to entries that share one of the two. An absent etag is
            // bound as NULL and matches no row. If "f1" is removed while "f2" with the same etag
            // stays, "f2" is found here and the copy is kept.
            const QList<QVariantMap> candidates = selectRows(db,
                QStringLiteral("SELECT * FROM entries WHERE type != 'folder' and (etag = ? or id = ?)"),
                { entry.etag ? QVariant(*entry.etag) : QVariant(), entry.id });
            for (const QVariantMap &candidate : candidates) {
                if (cacheId(EntryRow::fromMap(candidate)) == copy) {
                    used = true;
                    break;
                }
            }
            if (!used)
                unusedCopies.append(copy);
        }
        transaction.commit();

        // The rows are already committed as removed, so a failed file delete is reported without
        // bringing them back. The other copies are still tried before the throw.
        QStringList failed;
        for (const QString &copy : unusedCopies) {
            if (!isPlainFileName(copy)) {
                Logger::get(QString::fromLatin1(kInstanceLoggerName))
                    .warning(QStringLiteral("Offline copy not deleted: its name is not a plain file name"));
                continue;
            }
            const QString path = QDir(hooks.offlineDir).filePath(copy);
            // A copy that is already missing counts as done.
            if (QFile::exists(path) && !QFile::remove(path))
                failed.append(path);
        }
        if (!failed.isEmpty())
            throw StorageError(
                QStringLiteral("Could not delete the offline copies ") + failed.join(QStringLiteral(", ")));
        return removed;
    });
}

OfflineFilesStore::OfflineFilesStore(QString supportDir)
    : m_supportDir(std::move(supportDir))
{ }

std::shared_ptr<OfflineFilesDatabase> OfflineFilesStore::perProfileEntriesDatabase(const QString &storageId)
{
    QMutexLocker lock(&m_mutex);
    // Creates an empty slot for a new id. If open throws, the slot stays null and the next call
    // tries again. The mutex is held throughout, so two threads cannot open the same profile
    // twice.
    auto &database = m_databases[storageId];
    if (!database)
        database = OfflineFilesDatabase::open(m_supportDir, storageId);
    return database;
}

} // namespace halvane
