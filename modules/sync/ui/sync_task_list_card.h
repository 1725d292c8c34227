#pragma once

#include "storage/sync_settings_table.h"
#include "sync/sync_task.h"
#include "sync/ui/sync_ui_services.h"

#include <QFrame>

#include <functional>

class QLabel;
class QToolButton;

namespace halvane {

class LoadingSpinner;

// Which table a card's Start, Stop and Delete act on, and how its list reloads.
struct SyncCardTable
{
    SyncSettingsTable table;
    std::function<QFuture<void>()> reload;
    // The sync page's Modify also clears the editor afterwards; the media-backup page's does not.
    bool clearsEditorAfterModify = true;
};

// One task: its paths, mode, interval, last outcomes and next run, with the actions Modify,
// Delete, Start or Stop, Logs, Force resync and Delete lock. The media-backup page shows the
// same card over its own table (SyncTaskListTile).
class SyncTaskListCard : public QFrame
{
    Q_OBJECT

public:
    SyncTaskListCard(
        const SyncTask &task, const SyncUiServices &services, SyncCardTable table, QWidget *parent = nullptr);

    const SyncTask &task() const { return m_task; }
    QToolButton *modifyButton() const { return m_modify; }
    QToolButton *deleteButton() const { return m_delete; }
    QToolButton *startStopButton() const { return m_startStop; }
    QToolButton *logsButton() const { return m_logs; }
    QToolButton *resyncButton() const { return m_resync; }
    QToolButton *deleteLockButton() const { return m_deleteLock; }
    // The status lines as shown, one per line.
    QStringList statusLines() const;
    QString headerText() const;

    // The actions (the buttons call them).
    void modify();
    QFuture<void> deleteTask();
    QFuture<void> start();
    QFuture<void> stop();
    QFuture<void> forceResync();
    QFuture<void> deleteLock();
    // "Stop transfer?"; true when the user stopped the run.
    QFuture<bool> confirmStopSync();

private:
    void refresh();

    SyncTask m_task;
    SyncUiServices m_services;
    SyncCardTable m_table;
    QLabel *m_source = nullptr;
    LoadingSpinner *m_spinner = nullptr;
    QWidget *m_spinnerSpace = nullptr;
    QLabel *m_mode = nullptr;
    QLabel *m_every = nullptr;
    QLabel *m_destination = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_failure = nullptr;
    QToolButton *m_modify = nullptr;
    QToolButton *m_delete = nullptr;
    QToolButton *m_startStop = nullptr;
    QToolButton *m_logs = nullptr;
    QToolButton *m_resync = nullptr;
    QToolButton *m_deleteLock = nullptr;
};

} // namespace halvane
