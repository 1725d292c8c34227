#pragma once

#include "shell/navigation_model.h"

#include <QHash>
#include <QWidget>

class QAbstractButton;
class QVBoxLayout;

namespace halvane {

class DrawerProfileHeader;
class RouteTable;
class StorageUsageTile;
struct ShellActions;

// The side drawer: the current profile, the app-wide destinations, "Remove credentials" or
// "Logout", "Quit", and the storage figures. Rebuilds when the current profile changes. Once the
// window's routes and actions are given, an entry whose page or action this build does not have
// is not shown.
// The quit confirmation's text: the question, and how many uploads a quit would stop.
QString quitQuestion(int unfinishedUploads);

class AppDrawer : public QWidget
{
    Q_OBJECT

public:
    explicit AppDrawer(QWidget *parent = nullptr);

    // The entries shown now, top to bottom.
    QList<DrawerEntry> entries() const { return m_entries; }
    // The button of an entry, or null when it is not shown.
    QAbstractButton *button(DrawerEntry entry) const { return m_buttons.value(entry, nullptr); }
    StorageUsageTile *usageTile() const { return m_tile; }

    // The window's route table and shell actions (both outlive the drawer); rebuilds.
    void setServices(const RouteTable *routes, const ShellActions *actions);
    void rebuild();
    void confirmQuitApp();
    void confirmRemoveProfile();

Q_SIGNALS:
    // Every entry but the two dialogs asks the drawer to close first.
    void closeRequested();
    // The drawer came on screen (its figures may be refreshed when stale).
    void shown();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QAbstractButton *addEntry(DrawerEntry entry, const QString &label, const QString &icon);
    void pushRoute(const QString &route);
    // Whether the entry's page or action exists in this build.
    bool provided(DrawerEntry entry) const;

    QWidget *m_content = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QList<DrawerEntry> m_entries;
    QHash<DrawerEntry, QAbstractButton *> m_buttons;
    StorageUsageTile *m_tile = nullptr;
    const RouteTable *m_routes = nullptr;
    const ShellActions *m_actions = nullptr;
};

} // namespace halvane
