#include "core/desktop/tray_menu.h"
#include "core/ui/tray_icon.h"

#include "support/fake_clock.h"

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

TEST(TrayMenu, ItemsInOrderWithTheirLabels)
{
    const auto entries = trayMenuEntries(QStringLiteral("1.4.2"));
    QStringList rows;
    for (const TrayMenuEntry &e : entries)
        rows << (e.separator ? QStringLiteral("---")
                             : e.key + QLatin1Char('|') + e.label + (e.enabled ? "" : "|disabled"));
    EXPECT_EQ(rows,
        (QStringList {
            "show|Show",
            "---",
            "start_drive_mount|Start drive mount",
            "stop_drive_mount|Stop drive mount",
            "---",
            "clear_mount_cache|Clear mount cache",
            "---",
            "support|Support",
            "website|Website",
            "changelog|Changelog",
            "---",
            "quit|Quit",
            "---",
            "|Version 1.4.2|disabled",
        }));
}

TEST(TrayMenu, TrayIconBuildsTheSameMenu)
{
    TrayIcon tray(QStringLiteral("0.9.0"), {});
    tray.setupTrayMenu();
    QStringList rows;
    for (QAction *action : tray.menu()->actions())
        rows << (action->isSeparator() ? QStringLiteral("---")
                                       : action->objectName() + QLatin1Char('|') + action->text());
    QStringList expected;
    for (const TrayMenuEntry &e : trayMenuEntries(QStringLiteral("0.9.0")))
        expected << (e.separator ? QStringLiteral("---") : e.key + QLatin1Char('|') + e.label);
    EXPECT_EQ(rows, expected);
    EXPECT_FALSE(tray.menu()->actions().last()->isEnabled());
    EXPECT_EQ(tray.systemTrayIcon()->contextMenu(), tray.menu());
}

TEST(TrayMenu, ItemsRunTheirActions)
{
    QStringList calls;
    bool lockDue = false;
    TrayMenuActions actions;
    actions.showMainWindow = [&] { calls << "show"; };
    actions.lockScreenDue = [&] { return lockDue; };
    actions.startDriveMount = [&] { calls << "mount"; };
    actions.stopDriveMount = [&] { calls << "unmount"; };
    actions.clearMountCache = [&] { calls << "forget"; };
    actions.openUrl = [&](const QUrl &url) { calls << url.toString(); };
    actions.quit = [&] { calls << "quit"; };
    actions.showErrorToast = [&](const QString &text) { calls << "toast " + text; };

    struct Case
    {
        const char *key;
        bool lockDue;
        const char *call;
    };
    const Case cases[] {
        { "show", false, "show" },
        { "start_drive_mount", false, "mount" },
        { "start_drive_mount", true, "toast Can't run without app unlock!" },
        { "stop_drive_mount", true, "unmount" },
        { "clear_mount_cache", false, "forget" },
        { "support", false, "https://halvane.app/support" },
        { "website", false, "https://halvane.app" },
        { "changelog", false, "https://halvane.app/changelog" },
        { "quit", false, "quit" },
    };
    for (const Case &c : cases) {
        calls.clear();
        lockDue = c.lockDue;
        handleTrayMenuItem(QString::fromLatin1(c.key), actions);
        EXPECT_EQ(calls, QStringList { QString::fromLatin1(c.call) }) << c.key;
    }
    calls.clear();
    handleTrayMenuItem(QStringLiteral("unknown"), actions);
    EXPECT_TRUE(calls.isEmpty());
}

TEST(TrayMenu, ClickingAMenuActionRunsItsItem)
{
    bool quit = false;
    TrayMenuActions actions;
    actions.quit = [&] { quit = true; };
    TrayIcon tray(QStringLiteral("1.0.0"), actions);
    tray.setupTrayMenu();
    for (QAction *action : tray.menu()->actions())
        if (action->objectName() == QLatin1String("quit"))
            action->trigger();
    EXPECT_TRUE(quit);
}

TEST(TrayMenu, BusyAndIdleIconsAreShipped)
{
    TrayIcon tray(QStringLiteral("1.0.0"), {});
    tray.setupTrayMenu();
    for (bool busy : { false, true }) {
        EXPECT_FALSE(QIcon(TrayIcon::iconPath(busy)).pixmap(18, 18).isNull()) << busy;
        tray.setTrayIconState(busy);
        EXPECT_EQ(tray.busyIconShown(), busy);
        EXPECT_FALSE(tray.systemTrayIcon()->icon().isNull());
    }
}

} // namespace
