#pragma once

#include "core/desktop/tray_menu.h"

#include <QIcon>
#include <QObject>
#include <QString>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace halvane {

// The tray icon with its menu. A press on the icon pops the menu up without raising the window;
// the icon shows whether work runs.
class TrayIcon : public QObject
{
    Q_OBJECT

public:
    TrayIcon(const QString &appVersion, TrayMenuActions actions, QObject *parent = nullptr);
    ~TrayIcon() override;

    // Builds the menu, sets the idle icon and shows the icon where the desktop has a tray.
    void setupTrayMenu();
    // A failure is logged under "tray" and the menu keeps working.
    void setTrayIconState(bool busy);
    bool busyIconShown() const { return m_busy; }

    QMenu *menu() const { return m_menu.get(); }
    QSystemTrayIcon *systemTrayIcon() const { return m_tray; }

    static bool isAvailable();
    static QString iconPath(bool busy);

Q_SIGNALS:
    void itemTriggered(const QString &key);

private:
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon *m_tray = nullptr;
    QString m_appVersion;
    TrayMenuActions m_actions;
    bool m_busy = false;
};

} // namespace halvane
