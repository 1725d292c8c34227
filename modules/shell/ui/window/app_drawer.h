#pragma once

#include "shell/navigation_model.h"

#include <QHash>
#include <QWidget>

class QAbstractButton;
class QVBoxLayout;

namespace halvane {

class DrawerProfileHeader;
class StorageUsageTile;

// The side drawer: the current profile, the app-wide destinations, "Remove credentials" or
// "Logout", "Quit", and the storage figures. Rebuilds when the current profile changes.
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

    void rebuild();
    void confirmQuitApp();
    void confirmRemoveProfile();

Q_SIGNALS:
    // Every entry but the two dialogs asks the drawer to close first.
    void closeRequested();

private:
    QAbstractButton *addEntry(DrawerEntry entry, const QString &label, const QString &icon);
    void pushRoute(const QString &route);

    QWidget *m_content = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QList<DrawerEntry> m_entries;
    QHash<DrawerEntry, QAbstractButton *> m_buttons;
    StorageUsageTile *m_tile = nullptr;
};

} // namespace halvane
