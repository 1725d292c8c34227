#pragma once

#include "storage/database_worker.h"
#include "storage/entry_row.h"
#include "storage/listing_query.h"

#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace halvane {

// What removing offline entries needs of the browser: the name of an entry's local copy (its
// cache id), the folder of the copies, and the completion of rows read below removed folders.
// Called on the database thread.
struct OfflineRemovalHooks
{
    std::function<QString(const EntryRow &entry)> cacheId;
    QString offlineDir;
    std::function<void(EntryRow &entry)> resolveNameAndType;
};

// The per-profile "offline_files.2.sql", table "entries", keyed by (id, parent_id): a tree of its
// own, where an entry may sit at the root and again inside an offline folder.
class OfflineFilesDatabase
{
public:
    static constexpr int kVersion = 2;
    static constexpr char kFileName[] = "offline_files.2.sql";
    static constexpr char kCreateStatement[] = "create table entries (\n"
                                               "  id text,\n"
                                               "  parent_id text,\n"
                                               "  type text not null,\n"
                                               "  etag text,\n"
                                               "  file_size integer,\n"
                                               "  name text not null,\n"
                                               "  filePath text not null,\n"
                                               "  is_folder tinyint unsigned not null,\n"
                                               "  created_at text,\n"
                                               "  updated_at text,\n"
                                               "  primary key (id, parent_id)\n"
                                               ")\n";
    static DatabaseSchema schema();

    static std::shared_ptr<OfflineFilesDatabase> open(const QString &supportDir, const QString &storageId);
    explicit OfflineFilesDatabase(std::shared_ptr<DatabaseWorker> worker);
    std::shared_ptr<DatabaseWorker> worker() const { return m_worker; }

    // Replaces a row of the same (id, parent_id); a root entry (no parent) is kept once too.
    QFuture<void> insertOfflineEntry(const EntryRow &entry);
    // A folder's rows (the root without "folderId"), or with folder keys every row at any depth
    // below those folders; one page of 1000 or, without a page, every row. No dot-file filter.
    QFuture<EntryPage> queryEntriesPage(const ListingPageQuery &query, std::optional<int> page = std::nullopt,
        const std::optional<QStringList> &folderKeys = std::nullopt);
    // Every row of these keys, wherever in the offline tree it sits.
    QFuture<QList<EntryRow>> rowsWithIds(const QStringList &ids);
    // Removes the entries and everything below the folders among them, and deletes each local copy
    // that no remaining row uses. Gives every entry removed (the folders' contents included).
    QFuture<QList<EntryRow>> removeOfflineEntries(
        const QList<EntryRow> &entries, const OfflineRemovalHooks &hooks);

    // The where-clause for rows below folders: parent_id equal to a key or below it at a "/".
    static SqlClause belowFoldersClause(const QStringList &folderKeys);

private:
    std::shared_ptr<DatabaseWorker> m_worker;
};

// The controller's map from profile storage id to its open offline database.
class OfflineFilesStore
{
public:
    explicit OfflineFilesStore(QString supportDir);
    std::shared_ptr<OfflineFilesDatabase> perProfileEntriesDatabase(const QString &storageId);

private:
    QString m_supportDir;
    QMutex m_mutex;
    QHash<QString, std::shared_ptr<OfflineFilesDatabase>> m_databases;
};

} // namespace halvane
