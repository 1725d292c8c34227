#include "composition_root.h"

#include "app_context.h"
#include "app_features.h"
#include "backup_feature.h"
#include "replication_feature.h"
#include "sharing_feature.h"
#include "sync_feature.h"

#include "sharing/sharing_services.h"
#include "sharing/ui/sharing_routes.h"

#include "account/replication/listing_replication.h"
#include "profile_change_follower.h"

#include "account/account_services.h"
#include "account/hosted_api.h"
#include "account/profile_removal.h"
#include "account/storage_ready_notice.h"
#include "account/ui/storage_ready_dialog.h"
#include "backup/backup_controller.h"
#include "backup/ui/backup_screens.h"
#include "browser/browser_controller.h"
#include "browser/entry_clipboard.h"
#include "browser/file_index_model.h"
#include "browser/operations/storage_operations.h"
#include "core/applock/app_lock.h"
#include "core/logging/logger.h"
#include "core/resources/app_directories.h"
#include "core/startup/lifecycle_observer.h"
#include "core/ui/desktop_shell.h"
#include "core/ui/lifecycle_observer_binding.h"
#include "core/ui/tray_icon.h"
#include "core/ui/update_notice_overlay.h"
#include "core/update/update_notice.h"
#include "core/util/when_finished.h"
#include "media/media_cache.h"
#include "media/thumbnail_store.h"
#include "profiles/profile_controller.h"
#include "profiles/profile_options.h"
#include "profiles/profile_state.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/oauth/oauth_sign_in.h"
#include "rclone/remotes/rclone_remote_config.h"
#include "rclone/remotes/rclone_remote_root.h"
#include "s3/checks/storage_stats.h"
#include "settings/ui/settings_routes.h"
#include "shell/entryactions/ui/entry_action_routes.h"
#include "storage/share_entries_database.h"
#include "shell/filebrowser/ui/file_browser_routes.h"
#include "shell/filebrowser/ui/file_browser_transfers.h"
#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/feedback/launch_url.h"
#include "shell/ui/feedback/loading_overlay.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/routing/app_router.h"
#include "shell/ui/window/app_drawer.h"
#include "shell/ui/window/root_window.h"
#include "shell/ui/window/svg_icon.h"
#include "transfers/offline/offline_files_controller.h"
#include "transfers/opening/opened_files_watcher.h"
#include "transfers/transfer_manager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QIcon>
#include <QPointer>
#include <QSystemTrayIcon>

namespace halvane {

namespace {

StorageStatsController::Sources storageStatsSources(ProfileController &profiles, AccountServices *account)
{
    StorageStatsController::Sources sources = StorageStatsController::defaultSources(profiles);
    // The hosted account's figures come from the hosted API.
    if (account) {
        HostedApi *api = &account->api();
        sources.fetchAccountUsage
            = [api](StorageStatsController &stats) { return api->fetchAccountUsage(stats); };
    }
    sources.rcloneSupportsAbout = [](const QString &remote) {
        const QJsonObject features
            = rcloneFsInfo(getRcloneBridge(), remote).reply.value(QStringLiteral("Features")).toObject();
        return features.value(QStringLiteral("About")).toBool();
    };
    sources.rcloneAbout = [](const QString &remote) {
        return callRcloneRpc(getRcloneBridge(), QStringLiteral("operations/about"),
            QJsonObject { { QStringLiteral("fs"), rcloneRemoteRoot(remote) } })
            .reply;
    };
    return sources;
}

// "Reauthenticate": the current rclone remote signed in again through the browser, keeping its
// settings; the listing loads again once the redirect was handled.
void reauthenticateCurrentRemote(RcloneOAuthSignIn &signIn, const std::function<void()> &reload)
{
    const std::optional<StorageProfile> profile = ProfileState::instance().current();
    if (!profile || !isRcloneProfile(*profile) || !profile->rcloneRemoteType
        || profile->rcloneRemoteType->isEmpty()) {
        showErrorToast(QStringLiteral("This connection cannot be signed in again from here"));
        return;
    }
    whenFinished(
        signIn.loginRcloneRemoteInBrowser(*profile->rcloneRemoteType, *profile->rcloneRemoteName, true),
        &signIn,
        [reload](bool handled) {
            if (handled && reload)
                reload();
        },
        [](const QString &error) { showErrorToast(error); });
}

} // namespace

void confirmQuitWithUploads(AppContext &context, std::function<void()> proceed)
{
    const int running = context.transfers ? context.transfers->unfinishedUploadCount() : 0;
    if (running == 0) {
        proceed();
        return;
    }
    ConfirmDialogOptions options;
    options.icon = svgIcon(QStringLiteral("quit"));
    whenFinished(showConfirmDialog(context.rootWindow.get(), QStringLiteral("Quit"), quitQuestion(running),
                     QStringLiteral("Quit"), options),
        context.rootWindow.get(), [proceed = std::move(proceed)](std::optional<bool> answer) {
            if (answer.value_or(false))
                proceed();
        });
}

void composeAppServices(AppContext &context)
{
    // The listing pages' ties to the transfers and the entry actions.
    addTransferServices(context.listingPages, *context.transfers);
    context.listingPages.showEntryActions = showPageEntryActions;
    // Queued uploads make their thumbnail from the local file before they are reported done; the
    // media caches are the application's, so the maker is handed to the transfers from here.
    UploadThumbnailMaker thumbnails;
    thumbnails.canMake = [](const QString &extension) { return canMakeThumbnail(extension); };
    thumbnails.make
        = [](const StorageProfile &profile, const FileEntry &entry, const QString &localFile, bool upload) {
              ThumbnailStore(profile).generateAndCacheThumbnail(
                  entry, CachedMediaFile { localFile, std::nullopt }, upload && !isRcloneProfile(profile));
          };
    context.transfers->setThumbnailMaker(std::move(thumbnails));
    // Each listing page asks the app lock once it has shown (the lock is made before the root screen).
    context.listingPages.appLockAfterFirstFrame = [&context] {
        if (!context.appLock)
            return;
        try {
            context.appLock->appLockScreen();
        } catch (const std::exception &error) {
            qWarning().noquote() << QStringLiteral("App lock check failed: ")
                    + QString::fromUtf8(error.what());
        }
    };

    context.storageStats
        = std::make_unique<StorageStatsController>(storageStatsSources(*context.profiles, context.account));
    OAuthSignInNotices notices;
    notices.showToast = [](const QString &text) { showToast(text); };
    notices.showErrorToast = [](const QString &text) { showErrorToast(text); };
    notices.showLoadingOverlay = [](const QString &text) { (void)showLoadingOverlay({ .message = text }); };
    notices.hideLoadingOverlay = [] { hideLoadingOverlay(); };
    notices.openUrl = [](const QUrl &url) { launchUrlSafely(url.toString()); };
    context.rcloneSignIn = std::make_unique<RcloneOAuthSignIn>(notices);

    AppServices &services = context.services;
    services.settings = context.settings;
    services.profiles = context.profiles.get();
    services.transfers = context.transfers.get();
    services.fileBrowser = &context.fileBrowser;
    services.listingPages = &context.listingPages;
    services.preview = &context.preview;
    QPointer<BrowserController> browser(context.browser.get());
    services.reloadOpenListings = [browser] {
        // Nothing to reload before a listing page was opened.
        if (browser && browser->activeListing())
            (void)browser->reloadEntries();
    };
    RcloneOAuthSignIn *signIn = context.rcloneSignIn.get();
    context.listingPages.reauthenticateRcloneRemote
        = [signIn, reload = services.reloadOpenListings] { reauthenticateCurrentRemote(*signIn, reload); };

    // The hosted account's storage-ready notice at each home start; without its box (a folder
    // that could not be read) there is none.
    try {
        context.storageReadyNotice
            = std::make_unique<StorageReadyNotice>(FileTestAccountInfoBox::open(appSupportFolder()));
    } catch (const std::exception &error) {
        showErrorToast(QString::fromUtf8(error.what()));
    }
    if (StorageReadyNotice *notice = context.storageReadyNotice.get())
        services.homeStartChecks = [notice](QWidget *home) { showProvidedStorageNotice(home, *notice); };

    ShellActions &shell = services.shell;
    if (AccountServices *account = context.account)
        shell.removeProfileAndSignOut = [account](const StorageProfile &profile) {
            return removeProfileAndSignOut(account->state(), profile);
        };
    shell.openTransfersPanel = [] { openTransfersPanel(); };
    shell.quitApplication = [&context] {
        if (context.desktopShell)
            context.desktopShell->quitApplication();
    };
    shell.unfinishedUploads
        = [transfers = context.transfers.get()] { return transfers->unfinishedUploadCount(); };
    StorageStatsController *stats = context.storageStats.get();
    shell.refreshStorageStats = [stats, &context]() -> QFuture<void> {
        const std::optional<StorageProfile> profile = ProfileState::instance().current();
        if (!profile)
            return QtFuture::makeReadyFuture();
        StorageStatsUi ui;
        ui.popRoute = [&context] {
            if (context.rootWindow)
                context.rootWindow->drawer()->closeRequested();
        };
        ui.showWarningToast = [](const QString &text) { showWarningToast(text); };
        try {
            return stats->fetchStorageStats(ui, *profile);
        } catch (...) {
            return QtFuture::makeExceptionalFuture(std::current_exception());
        }
    };
    shell.storageStatsLoading = [stats] { return stats->busy(); };
    shell.reauthenticateRcloneRemote = context.listingPages.reauthenticateRcloneRemote;
    EntryClipboard *clipboard = context.clipboard.get();
    shell.showPendingUploadTarget = [clipboard] {
        if (!clipboard->localItems().isEmpty())
            clipboard->showClipboardTargetBar();
    };
    shell.setTrayIcon = [&context](const QString &path) {
        if (context.desktopShell && context.desktopShell->tray()
            && context.desktopShell->tray()->systemTrayIcon())
            context.desktopShell->tray()->systemTrayIcon()->setIcon(QIcon(path));
    };
    shell.aboutSupportSection = makeAboutSupportSection;

    context.backup = makeBackupFeature(context);
    context.sync = makeSyncFeature(context);
    context.replication = makeListingReplication(context);
    if (context.sharing) {
        services.sharedFolderSource
            = [&context](const RouteMatch &match) -> std::shared_ptr<ListingPageSource> {
            if (!context.sharing)
                return nullptr;
            return sharedFolderPageSource(match, *context.sharing, sharingRouteDeps(context));
        };
    }

    context.profileChanges = std::make_unique<ProfileChangeFollower>(ProfileState::instance(),
        ProfileChangeFollower::Dependants { .browser = context.browser.get(),
            .fileIndex = context.fileIndex.get(),
            .reloadOpenListings = services.reloadOpenListings });
}

void buildRootWindow(AppContext &context)
{
    context.rootWindow = std::make_unique<RootWindow>();
    registerAppFeatures(context.rootWindow->routes(), context.services);
    // Photo backup's pages take its own objects, which the shell's services do not carry.
    if (context.backup)
        registerBackupRoutes(context.rootWindow->routes(), context.backup->screens);
    registerSyncFeature(context.rootWindow->routes(), context);
    registerSharingFeature(context.rootWindow->routes(), context);
    context.rootWindow->setShellActions(context.services.shell);
    wireFileBrowserFeedback(context.fileBrowser, *context.rootWindow->router());
    installFileBrowserTransfers(*context.transfers, *context.browser);
    // The drawer's tile follows the statistics' busy state and their result.
    QObject::connect(context.storageStats.get(), &StorageStatsController::changed,
        context.rootWindow->drawer(), &AppDrawer::rebuild);
    // A hosted account's figures are fetched again when the drawer shows them stale.
    if (AccountServices *account = context.account) {
        StorageStatsController *stats = context.storageStats.get();
        QObject::connect(context.rootWindow->drawer(), &AppDrawer::shown, stats, [account, stats] {
            account->api().refreshAccountUsageIfStale(*stats).onFailed(
                QCoreApplication::instance(), [](const std::exception &error) {
                    Logger::get(QString::fromLatin1(kInstanceLoggerName))
                        .warning(QStringLiteral("Account usage refresh failed: ")
                            + QString::fromUtf8(error.what()));
                });
        });
    }
}

void tearDownRoot(AppContext &context)
{
    // Reverse order of the making: what holds the window goes first, then the window (its pages,
    // the lock overlay), then the objects the pages used.
    context.updateNoticeOverlay.reset();
    context.lifecycleBinding.reset();
    context.lifecycle.reset();
    context.desktopShell.reset();
    context.rootWindow.reset();
    context.replication.reset();
    context.sharing.reset();
    context.sync.reset();
    context.backup.reset();
    context.profileChanges.reset();
    context.storageReadyNotice.reset();
    context.services = {};
    context.listingPages = {};
    context.preview = {};
    if (FileBrowserContext::current().browser == context.browser.get()) {
        FileBrowserContext::install(nullptr, nullptr, nullptr);
        FileBrowserContext::current().offlineFiles = nullptr;
    }
    context.rcloneSignIn.reset();
    context.storageStats.reset();
    context.openedFiles.reset();
    context.offlineFiles.reset();
    context.clipboard.reset();
    context.browser.reset();
    context.shareEntries.reset();
    context.fileIndex.reset();
    context.storageOperations.reset();
    // The account's services hold the profile controller, which goes after this.
    delete std::exchange(context.account, nullptr);
}

} // namespace halvane
