/*
 * Connects the settings pages to the running application. appSettingsContext() gathers the
 * services, folders and callbacks the sections need, taking the profile controller and the
 * settings from the given services or else from the app-wide instances. registerSettingsRoutes()
 * registers two page factories that build such a context whenever they run, so a page works with
 * what exists when it is opened. Most of the callbacks look up the router, settings or account
 * services only when called, and do nothing if there is no instance.
 */
#include "settings/ui/settings_routes.h"

#include "account/account_services.h"
#include "account/ui/hosted_account_section.h"
#include "core/applock/native_authenticator.h"
#include "core/resources/app_directories.h"
#include "core/settings/app_settings.h"
#include "profiles/profile_controller.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_worker.h"
#include "rclone/mounts/mount_drive.h"
#include "settings/ui/about_links_section.h"
#include "settings/ui/global_settings_page.h"
#include "settings/ui/profile_settings_page.h"
#include "settings/while_alive.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/routing/app_router.h"
#include "shell/ui/routing/app_services.h"
#include "shell/ui/routing/route_table.h"

namespace halvane {

namespace {

// Does nothing while there is no router, so the rows that use it can exist without one.
void pushRoute(const QString &location)
{
    if (AppRouter *router = AppRouter::instance())
        router->push(location);
}

MountNotices shellMountNotices()
{
    return MountNotices {
        .showToast = [](const QString &text) { showToast(text); },
        .showErrorToast = [](const QString &text) { showErrorToast(text); },
        .showWarningToast = [](const QString &text) { showWarningToast(text); },
    };
}

} // namespace

SettingsContext appSettingsContext(const AppServices &services)
{
    // The context carries only a pointer to this object, so it must outlive the pages; being
    // static, it lasts until the program ends and is shared by all contexts made here.
    static SettingsDialogs dialogs;
    SettingsContext context;
    context.controller = services.profiles ? services.profiles : ProfileController::appController();
    context.settings = services.settings ? services.settings : AppSettings::instance();
    context.reloadListing = services.reloadOpenListings;
    context.setSyncProcess = services.setSyncProcess;
    context.setReplication = services.setReplication;
    context.editCustomShareDomain = services.editCustomShareDomain;
    context.dialogs = &dialogs;
    context.rcloneCertPath = rcloneCaCertPath();
    context.thumbnailCacheDir = thumbnailCacheFolder();
    context.fileCacheDir = fileCacheFolder();
    // The settings are looked up when the mount starts, not when the context is built, so the
    // callback holds no pointer that could go stale.
    context.startMount = [] {
        if (AppSettings *settings = AppSettings::instance())
            startDriveMount(*settings, shellMountNotices());
    };
    context.stopMount = [] {
        // The failure handler is tied to uiContext(), because a toast is a widget and has to be
        // shown from the UI thread.
        unmountCurrentDrive().onFailed(uiContext(), [](const std::exception &error) {
            showErrorToast(QStringLiteral("Unmount failed: ") + QString::fromUtf8(error.what()));
        });
    };
    context.forgetMountCache = [] {
        // The cache is dropped in the rclone worker, so the caller does not wait for it; only a
        // failure comes back to the UI, as a toast.
        runInRcloneWorker([] {
            forgetMountDirectoryCache();
        }).onFailed(uiContext(), [](const std::exception &error) {
            showErrorToast(QStringLiteral("Failed: ") + QString::fromUtf8(error.what()));
        });
    };
    context.nativeUnlock
        = [] { return platformNativeAuthenticator()->authenticate(QStringLiteral("Halvane"), false); };
    context.openRoute = &pushRoute;
    // Returns null when there are no account services, and ProfileSettingsPage then leaves the
    // section out.
    context.hostedAccountSection = [](QWidget *parent) -> QWidget * {
        AccountServices *services = AccountServices::instance();
        if (!services)
            return nullptr;
        return new HostedAccountSection(
            services->state(),
            [](const QString &route) {
                if (AppRouter *router = AppRouter::instance())
                    router->go(route);
            },
            parent);
    };
    return context;
}

QWidget *makeAboutSupportSection(QWidget *parent)
{
    return new AboutLinksSection(&pushRoute, parent);
}

void registerSettingsRoutes(RouteTable &table, const AppServices &services)
{
    // The services are captured by value because the factory runs long after this function has
    // returned; a reference could outlive the caller's struct.
    table.registerPage(QStringLiteral("/settings"), [services](const RouteMatch &) -> QWidget * {
        return new GlobalSettingsPage(appSettingsContext(services));
    });
    table.registerPage(QStringLiteral("/profile-settings"), [services](const RouteMatch &) -> QWidget * {
        const SettingsContext context = appSettingsContext(services);
        // Without the application's profile controller there is no profile to edit.
        if (!context.controller)
            return new QWidget;
        return new ProfileSettingsPage(context);
    });
}

} // namespace halvane
