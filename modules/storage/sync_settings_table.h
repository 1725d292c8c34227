#pragma once

#include "storage/database_worker.h"
#include "storage/sql_access.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace halvane {

// The statements on a task table: "sync_settings" of "sync-settings-r_1.sql", or "media_backup"
// of "media-backup.sql", which has the same shape without the sync-only columns. A task is found
// by its pair of source and destination. Rows go in and come out as column maps; the task record
// reads them.
class SyncSettingsTable
{
public:
    static constexpr int kSyncVersion = 8;
    static constexpr char kSyncFileName[] = "sync-settings-r_1.sql";
    static constexpr char kSyncTable[] = "sync_settings";
    static constexpr int kMediaBackupVersion = 1;
    static constexpr char kMediaBackupFileName[] = "media-backup.sql";
    static constexpr char kMediaBackupTable[] = "media_backup";

    static const char *syncCreateStatement();
    static const char *mediaBackupCreateStatement();
    static DatabaseSchema syncSchema();
    static DatabaseSchema mediaBackupSchema();

    // The process's one open of each file, shared by every caller.
    static std::shared_ptr<DatabaseWorker> syncSettingsDatabase(const QString &supportDir);
    static std::shared_ptr<DatabaseWorker> mediaBackupDatabase(const QString &supportDir);
    static SyncSettingsTable syncTasks(const QString &supportDir);
    static SyncSettingsTable mediaBackupTasks(const QString &supportDir);

    SyncSettingsTable(std::shared_ptr<DatabaseWorker> worker, QString table);

    QString table() const { return m_table; }
    // The time that the mark operations write; the current UTC time unless replaced.
    void setClock(std::function<QDateTime()> clock);

    // A task with the pair of an existing one replaces it.
    QFuture<void> insertSyncTask(const SqlRow &row);
    // Sets every column of the row on the task found by the old pair (editing may change the pair).
    QFuture<void> updateSyncTask(const QString &oldSource, const QString &oldDestination, const SqlRow &row);
    // lastExecuted and updated_at get one time, which is returned.
    QFuture<QDateTime> markSyncTaskExecuted(const QString &source, const QString &destination);
    QFuture<void> markSyncTaskSynced(const QString &source, const QString &destination);
    // std::nullopt writes NULL (what a successful run does).
    QFuture<void> markSyncTaskFailed(const QString &source, const QString &destination,
        const std::optional<QString> &error, std::optional<int> failureCount);
    QFuture<void> setSyncTaskEnabled(const QString &source, const QString &destination, bool enabled);
    QFuture<void> deleteSyncTask(const QString &source, const QString &destination);
    // Every task, or only the enabled (true) or disabled (false) ones; no order is asked for.
    QFuture<QList<QVariantMap>> querySyncTasks(std::optional<bool> enabled = std::nullopt);
    QFuture<std::optional<QVariantMap>> findEnabledSyncTask(
        const QString &source, const QString &destination);

private:
    QFuture<void> updatePair(const QString &source, const QString &destination, const SqlRow &values);

    std::shared_ptr<DatabaseWorker> m_worker;
    QString m_table;
    std::function<QDateTime()> m_clock;
};

} // namespace halvane
