/*
 * Builds the rows of the tray menu and carries out the clicked one. The two functions are tied
 * only by the key strings: a key given to an entry in trayMenuEntries needs a branch of the same
 * spelling in handleTrayMenuItem, or the click does nothing. Separators and the version line have
 * an empty key and so match no branch.
 */
#include "core/desktop/tray_menu.h"

namespace halvane {

namespace {

TrayMenuEntry item(const char *key, const char *label)
{
    return TrayMenuEntry { QString::fromLatin1(key), QString::fromLatin1(label), false, true };
}

TrayMenuEntry separator()
{
    return TrayMenuEntry { QString(), QString(), true, true };
}

// Calls a hook only if it is set, because calling an empty std::function throws
// std::bad_function_call.
template <typename Hook, typename... Args> void run(const Hook &hook, Args &&...args)
{
    if (hook)
        hook(std::forward<Args>(args)...);
}

} // namespace

QList<TrayMenuEntry> trayMenuEntries(const QString &appVersion)
{
    return {
        item("show", "Show"),
        separator(),
        item("start_drive_mount", "Start drive mount"),
        item("stop_drive_mount", "Stop drive mount"),
        separator(),
        item("clear_mount_cache", "Clear mount cache"),
        separator(),
        item("support", "Support"),
        item("website", "Website"),
        item("changelog", "Changelog"),
        separator(),
        item("quit", "Quit"),
        separator(),
        TrayMenuEntry { QString(), QStringLiteral("Version ") + appVersion, false, false },
    };
}

void handleTrayMenuItem(const QString &key, const TrayMenuActions &actions)
{
    const QString website = QString::fromLatin1(kProductWebsite);
    if (key == QLatin1String("show")) {
        run(actions.showMainWindow);
    } else if (key == QLatin1String("start_drive_mount")) {
        // Starting the mount is the one action held back while the lock screen is due; the user
        // gets a toast instead. Without a lockScreenDue hook the mount starts unchecked.
        if (actions.lockScreenDue && actions.lockScreenDue()) {
            run(actions.showErrorToast, QStringLiteral("Can't run without app unlock!"));
            return;
        }
        run(actions.startDriveMount);
    } else if (key == QLatin1String("stop_drive_mount")) {
        run(actions.stopDriveMount);
    } else if (key == QLatin1String("clear_mount_cache")) {
        run(actions.clearMountCache);
    } else if (key == QLatin1String("support")) {
        run(actions.openUrl, QUrl(website + QStringLiteral("/support")));
    } else if (key == QLatin1String("website")) {
        run(actions.openUrl, QUrl(website));
    } else if (key == QLatin1String("changelog")) {
        run(actions.openUrl, QUrl(website + QStringLiteral("/changelog")));
    } else if (key == QLatin1String("quit")) {
        run(actions.quit);
    }
}

} // namespace halvane
