#pragma once

#include "shell/entryactions/folder_tree_model.h"

#include <QDialog>
#include <QFuture>

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeView;

namespace halvane {

class LoadingSpinner;

// The dialog's result: an rclone path ("box:photos/2024") and the profile it belongs to.
struct RemoteFolderSelection
{
    QString path;
    StorageProfile profile;
};

// Picks one folder of any storage profile as an rclone path. One tree per profile; a node's
// folders are listed when it is first opened.
class RemoteFolderPickerDialog : public QDialog
{
    Q_OBJECT

public:
    explicit RemoteFolderPickerDialog(const QString &title,
        FolderTreeServices services = FolderTreeServices::defaults(), QWidget *parent = nullptr);

    // Reads the rclone configuration and the saved profiles, then shows the trees.
    void loadRoots();
    // Shows the trees of these profiles (tests and screenshots pass their own).
    void setProfiles(const QList<StorageProfile> &profiles);

    FolderTreeModel *model() const { return m_model; }
    QTreeView *tree() const { return m_tree; }
    QToolButton *newFolderButton() const { return m_newFolder; }
    QToolButton *refreshButton() const { return m_refresh; }
    QPushButton *selectButton() const { return m_select; }
    std::optional<RemoteFolderSelection> selection() const { return m_selection; }

    // Asks "Confirm selection"; on yes, works out the path and closes with it.
    QFuture<void> confirmSelection(const QModelIndex &index);

    // Opens the dialog; completes with the selection, or nothing when dismissed.
    static QFuture<std::optional<RemoteFolderSelection>> pick(
        const QString &title, QWidget *parent = nullptr);

private:
    void updateButtons();
    void createFolder(const QModelIndex &index);

    FolderTreeModel *m_model;
    QStackedWidget *m_stack;
    QTreeView *m_tree;
    QToolButton *m_newFolder;
    QToolButton *m_refresh;
    QPushButton *m_select;
    std::optional<RemoteFolderSelection> m_selection;
    QPersistentModelIndex m_selected;
};

} // namespace halvane
