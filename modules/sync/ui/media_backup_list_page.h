#pragma once

#include "storage/sync_settings_table.h"
#include "sync/sync_task.h"
#include "sync/ui/sync_ui_services.h"

#include <QFuture>
#include <QObject>
#include <QWidget>

class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace halvane {

class SyncTaskListCard;

// The rows of "media_backup" (read as sync tasks), with their loading flag.
class MediaBackupTasksModel : public QObject
{
    Q_OBJECT

public:
    explicit MediaBackupTasksModel(SyncSettingsTable table, QObject *parent = nullptr);

    const QList<SyncTask> &tasks() const { return m_tasks; }
    bool loading() const { return m_loading; }
    SyncSettingsTable table() const { return m_table; }
    std::optional<bool> syncEnabled() const { return m_syncEnabled; }

    // Empties the list, reads every row and notifies once the read has ended.
    QFuture<void> reloadMediaBackupConfigs();

Q_SIGNALS:
    void changed();

private:
    QList<SyncTask> m_tasks;
    bool m_loading = true;
    SyncSettingsTable m_table;
    std::optional<bool> m_syncEnabled;
};

// The page of "/mediaBackup": one card per row of the backup table.
class MediaBackupListPage : public QWidget
{
    Q_OBJECT

public:
    MediaBackupListPage(
        MediaBackupTasksModel *model, const SyncUiServices &services, QWidget *parent = nullptr);

    QToolButton *newBackupButton() const { return m_newBackup; }
    QList<SyncTaskListCard *> cards() const { return m_cards; }
    bool showsEmptyState() const;

private:
    void rebuild();

    MediaBackupTasksModel *m_model;
    SyncUiServices m_services;
    QToolButton *m_newBackup = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_listHolder = nullptr;
    QVBoxLayout *m_list = nullptr;
    QList<SyncTaskListCard *> m_cards;
};

} // namespace halvane
