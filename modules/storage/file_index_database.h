#pragma once

#include "storage/database_worker.h"
#include "storage/entry_row.h"
#include "storage/listing_query.h"

#include <QFuture>
#include <QMutex>
#include <QString>

#include <memory>

namespace halvane {

// The per-profile file index "file-entries-2.sql", table "entries".
class FileIndexDatabase
{
public:
    static constexpr int kVersion = 2;
    static constexpr char kFileName[] = "file-entries-2.sql";
    static constexpr char kCreateStatement[] = "create table if not exists entries ( \n"
                                               "  id text primary key,\n"
                                               "  name text not null,\n"
                                               "  filePath text not null,\n"
                                               "  parent_id text,\n"
                                               "  type text not null,\n"
                                               "  etag text,\n"
                                               "  file_size integer,\n"
                                               "  is_folder tinyint unsigned not null,\n"
                                               "  updated_at text\n"
                                               ")\n";
    static DatabaseSchema schema();

    // Opens (or shares the open of) the index of the profile with this storage id.
    static std::shared_ptr<FileIndexDatabase> open(const QString &supportDir, const QString &storageId);
    explicit FileIndexDatabase(std::shared_ptr<DatabaseWorker> worker);

    QString storageId() const { return m_storageId; }
    std::shared_ptr<DatabaseWorker> worker() const { return m_worker; }

    // One transaction. A row whose id exists already takes the new values, so a changed object's
    // size, etag and time do not go stale. Nothing happens for an empty list.
    QFuture<void> insertEntryRows(const QList<EntryRow> &rows);
    QFuture<void> storeEntriesForNotify(const EntryRow &row) { return insertEntryRows({ row }); }
    QFuture<void> deleteEntryRow(const QString &id);
    QFuture<void> clearEntries();
    // The full rebuild: every row replaced by these, in one transaction, so a failure keeps the
    // old index.
    QFuture<void> replaceAllEntries(const QList<EntryRow> &rows);
    // The rebuild's table: rows go into a new table while the index stays readable, and replace
    // it in one transaction only at the end, so a failed rebuild keeps the previous index.
    QFuture<void> beginRebuild();
    QFuture<void> insertRebuildRows(const QList<EntryRow> &rows);
    QFuture<void> commitRebuild();
    QFuture<void> abandonRebuild();
    // One page (from 1) of a folder or a search, folders first, names without regard to case.
    QFuture<EntryPage> queryEntries(int page, bool hideDotFiles, const ListingPageQuery &query);

private:
    std::shared_ptr<DatabaseWorker> m_worker;
    QString m_storageId;
};

// The index of the current profile: kept for the storage id it was opened for and replaced when
// another id is asked for.
class FileIndexStore
{
public:
    explicit FileIndexStore(QString supportDir);
    std::shared_ptr<FileIndexDatabase> fileEntriesDatabase(const QString &storageId);

private:
    QString m_supportDir;
    QMutex m_mutex;
    std::shared_ptr<FileIndexDatabase> m_current;
};

} // namespace halvane
