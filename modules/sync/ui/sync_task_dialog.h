#pragma once

#include "sync/sync_task.h"
#include "sync/ui/sync_task_list_card.h"
#include "sync/ui/sync_ui_services.h"

#include <QDialog>
#include <QFuture>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace halvane {

struct SyncTaskEditState;

// "Configure sync": creates a task or edits one. Every control writes the model's edit state at
// once; Save turns it into a task, stores it, runs a new task once and (re)starts its watcher.
// A tap outside does not close it.
class SyncTaskDialog : public QDialog
{
    Q_OBJECT

public:
    SyncTaskDialog(std::optional<SyncTask> task, const SyncUiServices &services, SyncCardTable table,
        QWidget *parent = nullptr);

    QPushButton *sourceRemoteButton() const { return m_sourceRemote; }
    QPushButton *sourceLocalButton() const { return m_sourceLocal; }
    QPushButton *destinationRemoteButton() const { return m_destinationRemote; }
    QPushButton *destinationLocalButton() const { return m_destinationLocal; }
    QComboBox *modePicker() const { return m_mode; }
    QPushButton *intervalButton() const { return m_interval; }
    QPushButton *constraintsButton() const { return m_constraints; }
    QPushButton *filterButton() const { return m_filter; }
    QWidget *fileWatcherRow() const { return m_watcherRow; }
    QCheckBox *fileWatcherSwitch() const { return m_watcher; }
    QWidget *maxDeleteRow() const { return m_maxDeleteRow; }
    QPushButton *maxDeleteChip() const { return m_maxDelete; }
    QPushButton *saveButton() const { return m_save; }
    QLabel *sourceLabel() const { return m_sourceText; }
    QLabel *destinationLabel() const { return m_destinationText; }

    // The pickers (the buttons call them).
    QFuture<void> pickSource(bool remote);
    QFuture<void> pickDestination(bool remote);
    // Completes once saved (the dialog is then closed) or refused.
    QFuture<void> saveSyncTaskDraft();

    // The sub-dialogs, opened by their buttons (shown, not waited for).
    QDialog *openIntervalDialog();
    QDialog *openConstraintsDialog();
    QDialog *openFilterDialog();
    QDialog *openMaxDeletePicker();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    SyncTaskEditState &edit() const;
    void refresh();
    void showInfo(const QString &title, const QString &text);
    QFuture<void> offerGitignoreImport(const QString &folder);

    std::optional<SyncTask> m_task;
    SyncUiServices m_services;
    SyncCardTable m_table;
    QPushButton *m_sourceRemote = nullptr;
    QPushButton *m_sourceLocal = nullptr;
    QLabel *m_sourceText = nullptr;
    QPushButton *m_destinationRemote = nullptr;
    QPushButton *m_destinationLocal = nullptr;
    QLabel *m_destinationText = nullptr;
    QComboBox *m_mode = nullptr;
    QPushButton *m_interval = nullptr;
    QPushButton *m_constraints = nullptr;
    QPushButton *m_filter = nullptr;
    QWidget *m_watcherRow = nullptr;
    QCheckBox *m_watcher = nullptr;
    QWidget *m_maxDeleteRow = nullptr;
    QPushButton *m_maxDelete = nullptr;
    QPushButton *m_save = nullptr;
    bool m_saving = false;
};

} // namespace halvane
