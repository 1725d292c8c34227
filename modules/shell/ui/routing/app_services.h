#pragma once

#include <QFuture>
#include <QString>

#include <functional>

class QWidget;

namespace halvane {

class AppSettings;
class ProfileController;
class TransferManager;
struct FileBrowserContext;
struct FileBrowserPageServices;
struct PreviewViewerContext;
struct StorageProfile;

// The actions the shell's own screens (drawer, storage tile, load-error view, About, logs) start
// in features above it. The composition root fills each from the one object that provides it; an
// empty action means this build has no provider, and the control that would start it is not shown.
struct ShellActions
{
    // "Remove credentials" / "Logout" once confirmed.
    std::function<QFuture<void>(const StorageProfile &)> removeProfileAndSignOut;
    // The drawer's "Transfers" and the notification tap for transfers.
    std::function<void()> openTransfersPanel;
    // The drawer's and the tray's quit, after its confirmation: stops what must stop and exits.
    std::function<void()> quitApplication;
    // Uploads that a quit would stop (its confirmation says how many).
    std::function<int()> unfinishedUploads;
    // The storage tile's refresh of the current profile's figures; the drawer rebuilds the tile
    // when they land (the profile changes).
    std::function<QFuture<void>()> refreshStorageStats;
    std::function<bool()> storageStatsLoading;
    // The "Reauthenticate" action of the load-error view (an rclone remote whose sign-in expired).
    std::function<void()> reauthenticateRcloneRemote;
    // A visit of "/" while local items wait for an upload target shows the target bar.
    std::function<void()> showPendingUploadTarget;
    // The tray icon from an image file (the logs screen's developer check).
    std::function<void(const QString &path)> setTrayIcon;
    // The about and support section at the bottom of the About page.
    std::function<QWidget *(QWidget *parent)> aboutSupportSection;
};

// What the composition root makes once and hands to each module when it registers its routes.
// The objects are owned by the root and outlive every page; a null member is a service this run
// (a test, the screenshot tool) does not have.
class ListingPageSource;
struct RouteMatch;

struct AppServices
{
    AppSettings *settings = nullptr;
    ProfileController *profiles = nullptr;
    TransferManager *transfers = nullptr;
    // The listing pages' controller, clipboard, file index and offline copies.
    FileBrowserContext *fileBrowser = nullptr;
    // What the listing pages start elsewhere (uploads, action sheets, the transfers panel).
    const FileBrowserPageServices *listingPages = nullptr;
    // The preview pages' players, content calls and menus.
    PreviewViewerContext *preview = nullptr;
    // Loads the open listings again (a setting changed what they show).
    std::function<void()> reloadOpenListings;
    // The settings' "Sync process enabled" switch; none without sync.
    std::function<void(bool)> setSyncProcess;
    // The profile's "Sync file updates" switch (listing replication); none without it.
    std::function<void(bool)> setReplication;
    // The source of a "/folder/" location below an opened share link; none for other folders.
    std::function<std::shared_ptr<ListingPageSource>(const RouteMatch &match)> sharedFolderSource;
    // Opens the dialog of the host that the profile's share links use ("Set custom domain");
    // none without share links.
    std::function<void(QWidget *parent, const StorageProfile &profile)> editCustomShareDomain;
    // The home screen's start-up checks, each time the root listing is made (the storage-ready
    // notice of a hosted account).
    std::function<void(QWidget *home)> homeStartChecks;
    ShellActions shell;
};

} // namespace halvane
