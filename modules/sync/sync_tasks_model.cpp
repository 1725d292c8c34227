/*
 * Moves sync tasks between their stored rows and the list that the screens show. Writes turn a
 * task into an ordered row that fits the target table; reads turn rows back into tasks.
 * SyncTasksModel holds the result: a load raises the loading flag, emits changed(), reads
 * asynchronously and emits changed() again with the outcome. A load counter decides which of
 * several overlapping loads may touch the list.
 */
#include "sync/sync_tasks_model.h"

#include "core/logging/logger.h"
#include "core/util/when_finished.h"

#include <QPointer>

namespace halvane {

SyncTaskEditState SyncTaskEditState::fromTask(const SyncTask &task)
{
    SyncTaskEditState state;
    state.mode = task.mode;
    state.source = task.sourceRemote;
    state.sourceKind = task.sourceAccountType;
    state.destination = task.dstRemote;
    state.destinationKind = task.dstAccountType;
    state.interval = task.syncEvery;
    state.maxDelete = task.bisyncMaxDelete;
    state.filter = task.fileFilter;
    state.fileWatcher = task.fileWatcher;
    state.onlyWifi = task.onlyWifi;
    state.onlyWhileCharging = task.onlyWhileCharging;
    state.onlyBatteryNotLow = task.onlyBatteryNotLow;
    return state;
}

SqlRow syncTaskRow(const SyncTask &task)
{
    static const char *const keys[] = { "sourceRemote", "sourceAccountType", "dstRemote", "dstAccountType",
        "mode", "conflict", "syncEverySeconds", "bisyncMaxDelete", "enabled", "lastExecuted", "lastSynced",
        "error", "failureCount", "fileFilter", "fileWatcher", "onlyWifi", "onlyWhileCharging",
        "onlyBatteryNotLow" };
    const QVariantMap map = syncTaskToJson(task);
    SqlRow row;
    // Picking by key fixes the column order, which the map alone would give alphabetically. A key
    // that the map lacks still gets its column, with an invalid QVariant.
    for (const char *key : keys)
        row.append({ QString::fromLatin1(key), map.value(QString::fromLatin1(key)) });
    return row;
}

namespace {

// "media_backup" lacks the sync-only columns; its rows are written without them.
SqlRow rowFor(const SyncSettingsTable &table, const SyncTask &task)
{
    SqlRow row = syncTaskRow(task);
    // Dropping 4 of the 18 columns leaves 14 for the backup table, in unchanged order.
    if (table.table() == QLatin1String(SyncSettingsTable::kMediaBackupTable)) {
        row.removeIf([](const QPair<QString, QVariant> &column) {
            return column.first == QLatin1String("conflict")
                || column.first == QLatin1String("bisyncMaxDelete")
                || column.first == QLatin1String("fileFilter")
                || column.first == QLatin1String("fileWatcher");
        });
    }
    return row;
}

} // namespace

QFuture<void> insertSyncTask(SyncSettingsTable table, const SyncTask &task)
{
    return table.insertSyncTask(rowFor(table, task));
}

QFuture<void> updateSyncTask(SyncSettingsTable table, const SyncTask &oldTask, const SyncTask &newTask)
{
    // After an edit from A -> B to A -> C the stored row is still found under A -> B, so the
    // lookup takes the old pair and the new one travels in the row.
    return table.updateSyncTask(oldTask.sourceRemote, oldTask.dstRemote, rowFor(table, newTask));
}

QFuture<QList<SyncTask>> readSyncTasks(SyncSettingsTable table, std::optional<bool> enabled)
{
    return table.querySyncTasks(enabled).then([](const QList<QVariantMap> &rows) {
        QList<SyncTask> tasks;
        for (const QVariantMap &row : rows) {
            // The try sits inside the loop: if the second of three rows fails, the first and third
            // are still returned.
            try {
                tasks.append(syncTaskFromJson(row));
            } catch (const std::exception &error) {
                Logger::get(QString::fromLatin1(kInstanceLoggerName))
                    .warning(QStringLiteral("Skipping a sync task that cannot be read: ")
                            + row.value(QStringLiteral("sourceRemote")).toString() + QStringLiteral(" -> ")
                            + row.value(QStringLiteral("dstRemote")).toString(),
                        QString::fromUtf8(error.what()));
            }
        }
        return tasks;
    });
}

SyncTasksModel::SyncTasksModel(SyncSettingsTable table, QObject *parent)
    : QObject(parent)
    , m_table(std::move(table))
{ }

QFuture<void> SyncTasksModel::loadSyncTasks()
{
    m_loading = true;
    // With two loads running, the first holds id 1 and the second id 2. When the first ends, 1 no
    // longer equals m_loadId, so it leaves the list and the flag to the second, yet still finishes
    // its own future.
    const int id = ++m_loadId;
    Q_EMIT changed();
    // QPromise cannot be copied and both callbacks need it, so they share it.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QPointer<SyncTasksModel> self(this);
    whenFinished(
        readSyncTasks(m_table), this,
        [self, id, promise](const QList<SyncTask> &tasks) {
            if (self && id == self->m_loadId) {
                self->m_tasks = tasks;
                self->m_loading = false;
                Q_EMIT self->changed();
            }
            promise->finish();
        },
        [self, id, promise](const QString &error) {
            if (self && id == self->m_loadId) {
                self->m_tasks.clear();
                self->m_loading = false;
                Q_EMIT self->changed();
            }
            promise->setException(std::make_exception_ptr(std::runtime_error(error.toStdString())));
            promise->finish();
        });
    return promise->future();
}

void SyncTasksModel::setModes(const QList<SyncModeRclone> &modes)
{
    m_modes = modes;
    Q_EMIT changed();
}

void SyncTasksModel::markEnabled(const SyncTask &task)
{
    for (SyncTask &listed : m_tasks) {
        // The pair identifies a task. Nothing is stored here, so the next successful load replaces
        // this flag with the stored value.
        if (listed.sourceRemote == task.sourceRemote && listed.dstRemote == task.dstRemote)
            listed.enabled = true;
    }
    Q_EMIT changed();
}

} // namespace halvane
