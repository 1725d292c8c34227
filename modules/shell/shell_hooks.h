#pragma once

#include <QFuture>

#include <functional>

class QWidget;

namespace halvane {

struct StorageProfile;

// What the shell asks of features that come above it. Each feature sets its hooks once at
// start-up; a hook left empty means the feature is not there and the shell skips the step.
struct ShellHooks
{
    // A visit of "/" while local items wait for an upload target.
    std::function<bool()> hasPendingLocalItems;
    std::function<void()> showClipboardTargetBar;
    // A local file or folder handed to the application (the last command-line argument, or from a
    // second start): waits for an upload target.
    std::function<void(const QString &path)> addIncomingPath;
    // The drawer's "Transfers" and the notification tap for transfers.
    std::function<void()> openTransfersPanel;
    // "Remove credentials" / "Logout" once confirmed.
    std::function<QFuture<void>(const StorageProfile &)> removeProfileAndSignOut;
    // The storage tile's refresh, by profile kind; the tile rebuilds from the profile afterwards.
    std::function<QFuture<void>()> refreshStorageStats;
    std::function<bool()> storageStatsLoading;
    // The "Reauthenticate" action of the load-error view.
    std::function<void()> reauthenticateRcloneRemote;
    // The drawer's and the tray's quit: stops what must stop, closes the window, exits with 0.
    std::function<void()> quitApplication;
    // The tray icon from an image file (the logs screen's developer check).
    std::function<void(const QString &path)> setTrayIcon;
    // The about and support section at the bottom of the About page.
    std::function<QWidget *(QWidget *parent)> aboutSupportSection;
};

ShellHooks &shellHooks();

} // namespace halvane
