#pragma once

#include "storage/sync_settings_table.h"
#include "sync/sync_task.h"

#include <QFuture>
#include <QList>
#include <QObject>

#include <optional>

namespace halvane {

// What the task editor is editing; every field none until set.
struct SyncTaskEditState
{
    std::optional<SyncModeRclone> mode;
    std::optional<QString> source;
    std::optional<QString> sourceKind;
    std::optional<QString> destination;
    std::optional<QString> destinationKind;
    std::optional<std::chrono::seconds> interval;
    std::optional<int> maxDelete;
    std::optional<QString> filter;
    std::optional<bool> fileWatcher;
    std::optional<bool> onlyWifi;
    std::optional<bool> onlyWhileCharging;
    std::optional<bool> onlyBatteryNotLow;

    static SyncTaskEditState fromTask(const SyncTask &task);
};

// Reads every row of a task table, skipping (and logging) rows that cannot be read, so that one
// damaged row never hides the others. Blocking parts run on the table's worker.
QFuture<QList<SyncTask>> readSyncTasks(SyncSettingsTable table, std::optional<bool> enabled = std::nullopt);

// The row of a task, in the stored key order.
SqlRow syncTaskRow(const SyncTask &task);
// A task with the pair of an existing row replaces it.
QFuture<void> insertSyncTask(SyncSettingsTable table, const SyncTask &task);
// All 18 keys of the new task over the row of the old task's pair (an edit may move the pair).
QFuture<void> updateSyncTask(SyncSettingsTable table, const SyncTask &oldTask, const SyncTask &newTask);

// The task list that the sync screens show, with the editor's state. UI thread.
class SyncTasksModel : public QObject
{
    Q_OBJECT

public:
    explicit SyncTasksModel(SyncSettingsTable table, QObject *parent = nullptr);

    const QList<SyncTask> &tasks() const { return m_tasks; }
    bool loading() const { return m_loading; }
    SyncSettingsTable table() const { return m_table; }

    // Reloads the list; the future carries a failed read (the list is then empty).
    QFuture<void> loadSyncTasks();

    const QList<SyncModeRclone> &modes() const { return m_modes; }
    void setModes(const QList<SyncModeRclone> &modes);
    std::optional<bool> syncEnabled() const { return m_syncEnabled; }
    void setSyncEnabled(std::optional<bool> enabled) { m_syncEnabled = enabled; }

    SyncTaskEditState &editState() { return m_edit; }
    // Tells the editor that the state changed.
    void notifyEditState() { Q_EMIT editStateChanged(); }
    void clearSyncDialogState() { m_edit = SyncTaskEditState(); }

    // Marks a listed task enabled in memory (the card's Start).
    void markEnabled(const SyncTask &task);

Q_SIGNALS:
    void changed();
    void editStateChanged();

private:
    SyncSettingsTable m_table;
    QList<SyncTask> m_tasks;
    bool m_loading = true;
    int m_loadId = 0;
    QList<SyncModeRclone> m_modes;
    std::optional<bool> m_syncEnabled;
    SyncTaskEditState m_edit;
};

} // namespace halvane
