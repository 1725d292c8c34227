#pragma once

#include "core/resources/app_config.h"
#include "media/ui/preview_viewer_context.h"
#include "shell/filebrowser/file_browser_context.h"
#include "shell/filebrowser/ui/file_browser_page.h"
#include "shell/ui/routing/app_services.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace halvane {

class AccountServices;
class AppLock;
struct BackupFeature;
struct SyncFeature;
class ListingReplication;
class SharingServices;
class AppSettings;
class BrowserController;
class DelayedJobs;
class DesktopShell;
class EntryClipboard;
class FileIndexModel;
class LifecycleObserver;
class LifecycleObserverBinding;
class NotificationService;
class OfflineFilesController;
class OpenedFilesWatcher;
class PreferencesStore;
class ProfileChangeFollower;
class ProfileController;
class RcloneOAuthSignIn;
class ReleaseInfoBox;
class RootWindow;
class ShareEntriesDatabase;
class SingleInstance;
class StorageOperations;
class StorageReadyNotice;
class StorageStatsController;
class TransferManager;
class UpdateNotice;
class UpdateNoticeOverlay;

// The composition root: what start-up builds once and hands to the modules, for the rest of the
// run. Members are made in declaration order and destroyed in the reverse order, so each object
// outlives everything made after it that holds a pointer to it (the lock outlives the window's
// lock overlay, the transfers outlive the pages' panels).
struct AppContext
{
    // Owns the settings, destroyed last: everything below may hold `settings`.
    std::unique_ptr<AppSettings> ownedSettings;
    QStringList commandLineArguments;
    std::shared_ptr<PreferencesStore> preferences;
    AppSettings *settings = nullptr;
    std::optional<QString> appVersion;
    BootstrapConfig bootstrapConfig;
    bool isBackgroundInstance = false;
    bool notificationsAvailable = false;
    // Failures of guarded steps that the user should see once the window is up.
    QStringList startupProblems;
    // Set by main before start-up: the listening side of the one-instance socket.
    SingleInstance *singleInstance = nullptr;
    std::unique_ptr<ProfileController> profiles;
    // The hosted account's services, made by this start over `profiles` and destroyed with the
    // root (before `profiles`), so that a later start in the same process makes its own.
    AccountServices *account = nullptr;
    std::unique_ptr<DelayedJobs> delayedJobs;
    std::shared_ptr<ReleaseInfoBox> releaseInfoBox;
    std::unique_ptr<UpdateNotice> updateNotice;
    std::unique_ptr<NotificationService> notifications;
    std::unique_ptr<AppLock> appLock;
    std::unique_ptr<TransferManager> transfers;
    // The listing pages' objects.
    std::unique_ptr<StorageOperations> storageOperations;
    // The listing of the received share opened last.
    std::unique_ptr<ShareEntriesDatabase> shareEntries;
    std::unique_ptr<FileIndexModel> fileIndex;
    std::unique_ptr<BrowserController> browser;
    std::unique_ptr<EntryClipboard> clipboard;
    std::unique_ptr<OfflineFilesController> offlineFiles;
    std::unique_ptr<OpenedFilesWatcher> openedFiles;
    FileBrowserContext fileBrowser;
    std::unique_ptr<StorageStatsController> storageStats;
    std::unique_ptr<RcloneOAuthSignIn> rcloneSignIn;
    std::unique_ptr<ProfileChangeFollower> profileChanges;
    std::unique_ptr<StorageReadyNotice> storageReadyNotice;
    FileBrowserPageServices listingPages;
    PreviewViewerContext preview;
    AppServices services;
    // Photo backup: its controller, locks and screens.
    std::unique_ptr<BackupFeature> backup;
    // Sync tasks: their model and manager.
    std::unique_ptr<SyncFeature> sync;
    // Listing replication between the devices of the hosted account.
    std::unique_ptr<ListingReplication> replication;
    // Share links: their services and controllers.
    std::unique_ptr<SharingServices> sharing;
    std::unique_ptr<RootWindow> rootWindow;
    std::unique_ptr<DesktopShell> desktopShell;
    std::unique_ptr<LifecycleObserver> lifecycle;
    std::unique_ptr<LifecycleObserverBinding> lifecycleBinding;
    std::unique_ptr<UpdateNoticeOverlay> updateNoticeOverlay;

    AppContext();
    ~AppContext();
    AppContext(const AppContext &) = delete;
    AppContext &operator=(const AppContext &) = delete;
};

} // namespace halvane
