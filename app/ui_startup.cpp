/*
 * Builds the ordered list of start-up steps that fill the application context, from preferences up
 * to the shown root window. Steps talk to each other only through that context, so each must come
 * after those whose objects it uses. A guarded step that fails runs its failure handler and
 * start-up goes on; a failure in an unguarded one ends the start. The last step assembles the
 * transfer manager, pages, window and desktop shell, and sets the callbacks between them.
 */
#include "ui_startup.h"

#include "app_context.h"
#include "backup_feature.h"
#include "replication_feature.h"
#include "sharing_feature.h"
#include "sync_feature.h"

#include "sharing/sharing_services.h"

#include "account/replication/listing_replication.h"
#include "composition_root.h"
#include "entry_action_wiring.h"
#include "profile_change_follower.h"

#include "account/storage_ready_notice.h"
#include "browser/browser_controller.h"
#include "browser/file_index_model.h"
#include "browser/operations/storage_operations.h"
#include "rclone/oauth/oauth_sign_in.h"
#include "s3/checks/storage_stats.h"
#include "startup_notices.h"
#include "storage/share_entries_database.h"
#include "transfers/offline/offline_files_controller.h"
#include "transfers/opening/opened_files_watcher.h"

#include "account/ui/account_routes.h"
#include "browser/entry_clipboard.h"
#include "core/applock/app_lock.h"
#include "core/applock/native_authenticator.h"
#include "core/desktop/desktop_autostart.h"
#include "core/desktop/desktop_url_scheme.h"
#include "core/desktop/notification_service.h"
#include "core/logging/crash_reporter.h"
#include "core/logging/logger.h"
#include "core/logging/logging.h"
#include "core/network/client_identity.h"
#include "core/network/http_client.h"
#include "core/network/trusted_ca_context.h"
#include "core/resources/app_config.h"
#include "core/resources/app_directories.h"
#include "core/resources/translation_loader.h"
#include "core/settings/app_settings.h"
#include "core/settings/preferences_store.h"
#include "core/settings/secure_backend.h"
#include "core/settings/secure_settings_store.h"
#include "core/startup/delayed_jobs.h"
#include "core/startup/lifecycle_observer.h"
#include "core/ui/desktop_shell.h"
#include "core/ui/lifecycle_observer_binding.h"
#include "core/ui/update_notice_overlay.h"
#include "core/update/app_version.h"
#include "core/update/update_notice.h"
#include "core/update/update_notice_box.h"
#include "core/util/await_future.h"
#include "core/util/text_helpers.h"
#include "media/players/media_player_library.h"
#include "media/players/ui/player_routes.h"
#include "media/preview_content.h"
#include "media/ui/preview_routes.h"
#include "profiles/profile_controller.h"
#include "profiles/profile_state.h"
#include "profiles/secrets/secure_storage_migration.h"
#include "rclone/mounts/mount_drive.h"
#include "shell/filebrowser/file_browser_context.h"
#include "shell/filebrowser/ui/file_browser_page.h"
#include "shell/filebrowser/ui/file_browser_transfers.h"
#include "shell/filebrowser/ui/file_fetch_progress_card.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/routing/app_links.h"
#include "shell/ui/routing/app_router.h"
#include "shell/ui/window/app_theme.h"
#include "shell/ui/window/root_window.h"
#include "transfers/opening/fetch_for_opening.h"
#include "transfers/transfer_manager.h"
#include "transfers/upload_transfer_item.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QtConcurrent/QtConcurrentRun>

namespace halvane {

AppContext::AppContext() = default;

AppContext::~AppContext()
{
    // Runs while the members still exist, so the order of taking things down is decided there and
    // not by the order in which the members are declared.
    tearDownRoot(*this);
}

namespace {

Logger &instanceLog()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

// Without a failure handler the callback stays empty, as the unguarded steps here leave it.
StartupStep step(const QString &name, bool guarded, std::function<void()> run,
    std::function<void(const QString &)> onFailure = {})
{
    return StartupStep { name, guarded, std::move(run), std::move(onFailure) };
}

} // namespace

// Nothing runs here: the steps only capture the context by reference and do their work when the
// caller runs the sequence. Callbacks set up in them keep that reference, so the context must
// outlive the event loop too.
StartupSequence buildUiStartupSequence(AppContext &context)
{
    StartupSequence sequence;

    // Unguarded because later steps read this store directly, among them the settings, the secret
    // migration and the translations.
    sequence.append(step(QStringLiteral("preferences"), false,
        [&context] { context.preferences = openPreferencesWithRecovery(); }));

    sequence.append(step(
        QStringLiteral("settings"), true,
        [&context] {
            // The object and its plain pointer are in place before the load, which may fail. A
            // failed load then still leaves later steps a settings object, and most of them use
            // the pointer without a check.
            context.ownedSettings = std::make_unique<AppSettings>();
            context.settings = context.ownedSettings.get();
            AppSettings::setInstance(context.settings);
            context.settings->setStartAtLoginService(
                std::make_shared<DesktopAutostart>(QCoreApplication::applicationFilePath()));
            context.settings->loadAppSettings(context.preferences);
        },
        [](const QString &error) {
            writeConsoleLine(QStringLiteral("Failed to init preferences. ") + error);
        }));

    // Both logging steps are guarded inside: each failure is written, reported, and start-up goes on.
    sequence.append(step(QStringLiteral("application database and logs"), false, [&context] {
        // With no settings object, debug logs simply stay off.
        startAppLogging(appSupportFolder(), context.settings && context.settings->debugLogsEnabled());
    }));

    sequence.append(step(
        QStringLiteral("secure storage test"), true,
        [&context] {
            // The self test picks the direction for the whole run, so it has to come before the
            // sensitive settings are loaded: either earlier fallback secrets move into the store,
            // or this run falls back.
            if (SecureSettingsStore::secureStorageSelfTest()) {
                instanceLog().info(QStringLiteral("Secure storage available"));
                // Back after starts without it: what they kept in the preferences file moves in
                // once, and the choice follows.
                moveFallbackSecretsIntoSecureStore(*context.preferences, *secureBackend());
                // Only a stored false is cleared. An unset choice does not compare equal to false,
                // and a stored true stays as it is.
                if (context.settings->useSecureStorage() == false) {
                    context.settings->setUseSecureStorage(std::nullopt);
                    context.settings->setSecureStoragePromptDisplayed(std::nullopt);
                }
            } else {
                // One start without the keyring (an autostart before it is unlocked) must not
                // leave the profiles stored there unread for good: only this run falls back.
                context.settings->fallBackForThisRun();
                instanceLog().warning(QStringLiteral("Secure storage not available"));
            }
        },
        [](const QString &error) {
            instanceLog().severe(QStringLiteral("Failed to testIfSecureStorageIsAvailable. ") + error);
        }));

    sequence.append(step(
        QStringLiteral("sensitive settings"), true,
        [&context] {
            // The wait keeps the order: the encrypted settings are in before the profile
            // controller is made, and the stored profiles are loaded before the account services
            // get the controller.
            awaitFuture(context.settings->loadEncryptedSettings(
                [] { return biometricsAvailable(*platformNativeAuthenticator()); }));
            // The profile list and the current profile live with the profiles feature.
            context.profiles = std::make_unique<ProfileController>();
            awaitFuture(context.profiles->loadStoredProfiles());
            // The hosted account's sign-in set-up starts now; nothing waits for it.
            context.account = &installAccountServices(*context.profiles);
        },
        [](const QString &error) {
            const QString text = QStringLiteral("Failed to init encrypted preferences. ") + error;
            instanceLog().severe(text);
            writeConsoleLine(text);
        }));

    sequence.append(step(QStringLiteral("app version"), false, [&context] {
        context.appVersion = appVersion();
        writeConsoleLine(QStringLiteral("App version: ") + *context.appVersion);
        HttpClient::setDefaultUserAgent(clientIdentityString().toUtf8());
    }));

    // A stored authority that no longer loads must not stop every later start: the step fails,
    // is logged, and start-up goes on with the built-in roots.
    sequence.append(step(
        QStringLiteral("certificate authority"), true,
        [&context] {
            // With no stored authority, or an empty one, nothing is installed and the default
            // roots stay in use.
            const auto pem = context.settings->customSSLCertificateAuthority();
            if (pem && !pem->isEmpty())
                TrustedCaContext::install(std::make_shared<TrustedCaContext>(*pem));
        },
        [](const QString &error) {
            const QString text = QStringLiteral("Failed to load the custom certificate authority. ") + error;
            instanceLog().severe(text);
            writeConsoleLine(text);
        }));

    // Once per process; a library that cannot serve this build ends start-up.
    sequence.append(step(QStringLiteral("media player library"), false, [] { initMediaPlayerLibrary(); }));

    sequence.append(step(QStringLiteral("delayed jobs"), false, [&context] {
        context.delayedJobs = std::make_unique<DelayedJobs>();
        // The instance is a plain pointer to the object the context owns.
        DelayedJobs::setInstance(context.delayedJobs.get());
        // The start-up mount asks no questions: no screen is given, so failures only reach the log.
        if (context.settings->mountAfterAppStarts()) {
            // The profile, cache mode and network option are read when the job runs, so changes
            // made until then count. The empty continuation drops the mount's bool result, leaving
            // a future that only tells when it is done.
            context.delayedJobs->armMountAutoStart([&context] {
                return mountProfileDrive(
                    currentProfile(), context.settings->vfsCacheMode(), context.settings->useNetworkMount())
                    .then([](bool) {});
            });
        }
    }));

    // Not awaited: the desktop entries are written on a worker.
    sequence.append(step(QStringLiteral("url scheme"), false,
        [] { (void)registerUrlScheme(QCoreApplication::applicationFilePath()); }));

    sequence.append(step(QStringLiteral("app config"), false, [&context] {
        fillBootstrapConfig(context.bootstrapConfig);
        writeConsoleLine(QStringLiteral("App config initialized"));
    }));

    // A failure leaves the box empty, and the root screen step then skips the whole update notice.
    sequence.append(step(
        QStringLiteral("notice boxes"), true,
        [&context] { context.releaseInfoBox = FileReleaseInfoBox::open(appSupportFolder()); },
        [](const QString &error) {
            const QString text = QStringLiteral("Failed to open notice boxes. ") + error;
            instanceLog().severe(text);
            CrashReporter::reportMessage(text);
        }));

    sequence.append(step(QStringLiteral("translations"), false, [&context] {
        writeConsoleLine(QStringLiteral("preFutureInit()"));
        TranslationLoader::instance().load(context.preferences.get());
        writeConsoleLine(QStringLiteral("postFutureInit()"));
    }));

    // A cache folder that cannot be prepared costs its features (previews, thumbnails), not the
    // start: it is reported now and shown once the window is up.
    sequence.append(step(
        QStringLiteral("app directories"), true, [] { prepareAppDirectories(); },
        [&context](const QString &error) {
            const QString text = QStringLiteral("Failed to prepare the app folders. ") + error;
            instanceLog().severe(text);
            writeConsoleLine(text);
            // Collected here and not shown, since there is no window yet; showStartupNotices later
            // joins the texts with line breaks into one box.
            context.startupProblems << text;
        }));

    sequence.append(step(
        QStringLiteral("notifications"), true,
        [&context] {
            // The service is made before it is initialized, so a failed initialization still
            // leaves an object for the transfer manager and the desktop shell. A background
            // instance gets the object but skips the initialization.
            context.notifications = std::make_unique<NotificationService>();
            if (!context.isBackgroundInstance)
                context.notificationsAvailable = awaitFuture(context.notifications->initialize());
        },
        [](const QString &error) {
            const QString text = QStringLiteral("Failed to initialize notifications. ") + error;
            instanceLog().severe(text);
            CrashReporter::reportMessage(text);
        }));

    // The check runs 10 s after the previous one ended, once the root window exists.
    sequence.append(step(QStringLiteral("app lock check"), false, [&context] {
        context.appLock = std::make_unique<AppLock>(context.settings, platformNativeAuthenticator());
        // The first callback is the condition and the second the check itself. While the root
        // window is missing the condition is false, so the job can be armed here, before the
        // window is built.
        context.delayedJobs->armAppLockCheck([&context] { return context.rootWindow != nullptr; },
            [&context] {
                context.appLock->appLockScreen();
                return QtFuture::makeReadyFuture();
            });
    }));

    sequence.append(step(QStringLiteral("root screen"), false, [&context] {
        // Applied before any widget of the window is made, so they start out in the right theme.
        applyAppTheme(context.settings->themeMode());
        // The one transfer manager of the run; the listing pages hand their drops and picks to it.
        context.transfers = std::make_unique<TransferManager>(ProfileState::instance());
        context.transfers->setNotificationService(context.notifications.get());
        // These three calls keep their order: the listing objects work over the transfer manager
        // made above, and the sharing services add their entries to the context before the entry
        // actions are wired.
        makeListingObjects(context);
        context.sharing = makeSharingServices(context);
        wireEntryActions(context);
        addMediaPlayers(context.preview);
        // Previews read their files through the transfer manager, behind the fetch card.
        PreviewContent &previewContent = context.preview.content;
        // This loader uses the fetched bytes and turns them into text. The one below drops the
        // bytes and passes on the destination path, because its caller wants the file.
        previewContent.loadText = [transfers = context.transfers.get()](const FileEntry &entry) {
            return downloadEntryForOpening(*transfers, entry, QString(), showFileFetchProgressCard)
                .then([](const QByteArray &bytes) { return decodeLenientUtf8(bytes); });
        };
        previewContent.downloadForOpening
            = [transfers = context.transfers.get()](const FileEntry &entry, const QString &destination) {
                  return downloadEntryForOpening(*transfers, entry, destination, showFileFetchProgressCard)
                      .then([destination](const QByteArray &) { return destination; });
              };
        // A text saved from its preview is an upload of the run: it reaches the open listings and
        // the transfers panel, and its batch counts among the active ones while the page shows.
        previewContent.uploadBytes = [transfers = context.transfers.get()](const QString &remotePath,
                                         const QByteArray &bytes, const QString &batchId, const QString &) {
            ImmediateUpload upload;
            upload.bytes = bytes;
            upload.remotePath = remotePath;
            upload.batchId = batchId;
            // An edit of the same length is still a new text.
            upload.force = true;
            // The time of saving in whole seconds since the epoch, held in a double, so the
            // fraction is zero.
            upload.modTimeSeconds = double(QDateTime::currentSecsSinceEpoch());
            // The finished item is dropped: the preview learns only that the upload ended or
            // failed.
            return uploadFileImmediately(*transfers, upload).then([](const TransferItem &) {});
        };
        // Added and removed by the same batch id, so each addition needs its matching removal or
        // the batch stays noted.
        context.preview.addActiveBatch = [transfers = context.transfers.get()](const QString &batchId) {
            transfers->noteBatchActivity(batchId);
        };
        context.preview.removeActiveBatch = [transfers = context.transfers.get()](
                                                const QString &batchId) { transfers->forgetBatch(batchId); };
        // The services are composed before the window is built, and the router can only be fetched
        // once the window exists.
        composeAppServices(context);
        buildRootWindow(context);
        AppRouter *router = context.rootWindow->router();
        context.rootWindow->setNavigationListener([&context] {
            // The lock is looked up at each route change and not captured, so the listener does
            // nothing while there is none.
            if (context.appLock)
                context.appLock->noteRouteChange();
        });
        // The theme follows the setting, and the desktop's scheme while the setting is "system".
        QObject::connect(context.settings, &AppSettings::changed, context.rootWindow.get(),
            [settings = context.settings, mode = context.settings->themeMode()]() mutable {
                // The signal also comes for other settings. The lambda is mutable and remembers
                // the mode it last applied, so going from dark to light applies the theme once and
                // a change elsewhere returns here.
                if (settings->themeMode() == mode)
                    return;
                mode = settings->themeMode();
                applyAppTheme(mode);
            });
        new DesktopColorSchemeWatcher(
            [settings = context.settings] { return settings->themeMode(); }, context.rootWindow.get());
        DesktopShell::Hooks shellHooks;
        // Start and stop from the shell are not waited for, so their futures are dropped. The hook
        // for quitting returns its future, which lets the quit wait for the unmount.
        shellHooks.startDriveMount = [&context] { (void)startDriveMount(*context.settings, std::nullopt); };
        shellHooks.stopDriveMount = [] { (void)unmountCurrentDrive(); };
        // Only a mount this run made is stopped: none means nothing to wait for or warn about.
        shellHooks.stopDriveMountForQuit
            = [] { return driveMountedByThisRun() ? stopDriveMount() : QtFuture::makeReadyFuture(); };
        // Runs on a thread pool thread, so the interface does not wait for the cache to be
        // cleared.
        shellHooks.clearMountCache = [] { (void)QtConcurrent::run(forgetMountDirectoryCache); };
        shellHooks.showErrorToast = [](const QString &text) { showErrorToast(text); };
        shellHooks.showWarningToast = [](const QString &text) { showWarningToast(text); };
        // This hook and the two below hold the window's router as a plain pointer, so they must
        // not be called once the window is gone.
        shellHooks.currentLocation = [router] { return router->currentLocation(); };
        shellHooks.navigate = [router](const QString &route) { navigateToSection(*router, route); };
        shellHooks.openLink = [router](const QString &link) { (void)routeAppLink(*router, link); };
        // A local path from outside puts the pages into the upload target mode.
        shellHooks.addIncomingItem = [clipboard = context.clipboard.get()](
                                         const QString &path) { clipboard->addCommandLinePath(path); };
        shellHooks.openTransfersPanel = [] { openTransfersPanel(); };
        // The continuation is handed on uncalled: quitting goes ahead when confirmQuitWithUploads
        // calls it.
        shellHooks.confirmQuit = [&context](std::function<void()> proceed) {
            confirmQuitWithUploads(context, std::move(proceed));
        };
        // The hooks are moved into the shell, so a new one has to be set above this line.
        context.desktopShell = std::make_unique<DesktopShell>(
            context.rootWindow.get(), context.appLock.get(), std::move(shellHooks), appVersion());
        // The start page is chosen before the window shows. Links and paths from the command line
        // come later, through initAppShell.
        router->go(QStringLiteral("/"));
        // Drops the program name: a start with one path, [program, /tmp/a.txt], leaves
        // [/tmp/a.txt], and a plain start leaves an empty list.
        QStringList arguments = context.commandLineArguments.mid(1);
        LifecycleHooks lifecycleHooks;
        lifecycleHooks.appLockCheck = [&context] { context.appLock->appLockScreen(); };
        context.lifecycle = std::make_unique<LifecycleObserver>(context.settings, lifecycleHooks);
        context.lifecycleBinding
            = std::make_unique<LifecycleObserverBinding>(context.lifecycle.get(), context.rootWindow.get());
        // The window shows before the notices, which open as its dialogs, and before the shell
        // handles the arguments, which may navigate or add upload items.
        context.rootWindow->show();
        showStartupNotices(context);
        // The single instance is set by main only in the primary role.
        context.desktopShell->initAppShell(arguments, context.singleInstance, context.notifications.get());
        context.lifecycle->armBusyCheck();

        if (context.releaseInfoBox) {
            auto options = UpdateNotice::defaultOptions(context.preferences.get());
            options.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
            // The notice comes before the overlay, which takes a plain pointer to it. The check is
            // queued last, when the overlay is already there to show its result.
            context.updateNotice
                = std::make_unique<UpdateNotice>(context.settings, context.releaseInfoBox, options);
            context.updateNoticeOverlay
                = std::make_unique<UpdateNoticeOverlay>(context.updateNotice.get(), context.rootWindow.get());
            context.updateNotice->queueHomeStartCheck();
        }
    }));

    return sequence;
}

} // namespace halvane
