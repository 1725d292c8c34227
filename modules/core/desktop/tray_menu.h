#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

namespace halvane {

inline constexpr char kProductWebsite[] = "https://halvane.app";

// One row of the tray menu; a row without key is a separator, except the closing version line.
struct TrayMenuEntry
{
    QString key;
    QString label;
    bool separator = false;
    bool enabled = true;

    bool operator==(const TrayMenuEntry &) const = default;
};

// The tray menu in its order, ending with the disabled "Version …" line.
QList<TrayMenuEntry> trayMenuEntries(const QString &appVersion);

// What the tray's items do; every hook is optional.
struct TrayMenuActions
{
    std::function<void()> showMainWindow;
    std::function<bool()> lockScreenDue;
    std::function<void()> startDriveMount;
    std::function<void()> stopDriveMount;
    std::function<void()> clearMountCache;
    std::function<void(const QUrl &)> openUrl;
    std::function<void()> quit;
    std::function<void(const QString &)> showErrorToast;
};

// Runs the action of the clicked item; an unknown key does nothing.
void handleTrayMenuItem(const QString &key, const TrayMenuActions &actions);

} // namespace halvane
