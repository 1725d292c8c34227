#pragma once

#include "core/settings/shared_enums.h"
#include "profiles/storage_profile.h"
#include "profiles/ui/connection_screen_host.h"

#include <QWidget>

class QLabel;
class QListView;
class QMenu;
class QStackedWidget;
class QToolButton;

namespace halvane {

class ConnectionListModel;
class ConnectionListTile;
class ConnectionsPageState;

// The "/profiles" screen ("Accounts"): every connection the user can switch to, with the header
// menu of imports, exports, bulk deletes and documentation, "Add new connection", and each row's
// menu and remove button.
class ConnectionsPage : public QWidget
{
    Q_OBJECT

public:
    explicit ConnectionsPage(
        ConnectionScreenHost host = ConnectionScreenHost::instance(), QWidget *parent = nullptr);

    ConnectionsPageState &state() const { return *m_state; }
    ConnectionListModel *model() const { return m_model; }
    QListView *list() const { return m_list; }
    QMenu *headerMenu() const { return m_headerMenu; }
    QToolButton *addButton() const { return m_add; }
    bool showsEmptyState() const;

    void runConnectionsMenuAction(MenuProfileExternalActions member);
    void openAddConnectionDialog();

    // A row's controls.
    QMenu *rowMenu(int row);
    void profileMenuAction(int row, const QString &member);
    // Asks, then removes; the future ends when the removal has (nothing to wait for when declined).
    QFuture<void> confirmRemoveConnection(int row);

Q_SIGNALS:
    // A dialog of the page has opened (tests and the screenshots drive it).
    void dialogOpened(QDialog *dialog);

private:
    void showDeleteDialog(MenuProfileExternalActions member);
    void showCustomNameDialog(const StorageProfile &row);
    void showRenameDialog(const StorageProfile &row);
    void showRcloneIniPreview(const StorageProfile &row);
    void refreshBody();

    ConnectionsPageState *m_state;
    ConnectionListModel *m_model;
    ConnectionListTile *m_tile;
    QListView *m_list;
    QStackedWidget *m_body;
    QMenu *m_headerMenu;
    QToolButton *m_add;
};

} // namespace halvane
