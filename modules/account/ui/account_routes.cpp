/*
 * Connects the account services to the app's routes and links. The services are found through
 * AccountServices::instance() or made over a profile controller, with hooks for the loading
 * overlay. The page factories call accountServices() when a route is opened, so registering the
 * routes does not itself make the services.
 */
#include "account/ui/account_routes.h"
#include "account/ui/account_services_access.h"

#include "account/account_services.h"
#include "account/auth_deep_links.h"
#include "account/hosted_auth.h"
#include "account/profile_removal.h"
#include "account/ui/api_keys_page.h"
#include "account/ui/auth_pages.h"
#include "account/ui/external_accounts_page.h"
#include "account/ui/sessions_page.h"
#include "profiles/profile_controller.h"
#include "shell/ui/feedback/loading_overlay.h"
#include "shell/ui/routing/app_links.h"
#include "shell/ui/routing/app_router.h"
#include "shell/ui/routing/route_table.h"

#include <QCoreApplication>

namespace halvane {

namespace {

// The app's account services; made here on first use when start-up has not made them.
AccountServices &makeAccountServices(ProfileController &profiles)
{
    // The hooks let the services show and hide the overlay without calling the UI functions
    // directly.
    AccountServices::UiHooks hooks;
    hooks.showLoadingOverlay = [](const QString &message) {
        LoadingOverlayOptions options;
        options.message = message;
        (void)showLoadingOverlay(options);
    };
    hooks.hideLoadingOverlay = [] { hideLoadingOverlay(); };
    // The application object owns the services. They are also the context of the connection below,
    // so the connection ends when they are destroyed.
    auto *services = new AccountServices(profiles, std::move(hooks), QCoreApplication::instance());
    // A completed switch opens the file browser.
    QObject::connect(
        &profiles, &ProfileController::profileSwitched, services, [] { goToRoute(QStringLiteral("/")); });
    return *services;
}

} // namespace

// The app's account services; made over a controller of its own when start-up has not made them
// (the screenshot tool).
AccountServices &accountServices()
{
    if (AccountServices *services = AccountServices::instance())
        return *services;
    // The static keeps this to one controller, made only when no services were found; it too is
    // owned by the application object.
    static ProfileController *profiles
        = new ProfileController(ProfileState::instance(), QCoreApplication::instance());
    return makeAccountServices(*profiles);
}

AccountServices &installAccountServices(ProfileController &profiles)
{
    // When services already exist they are returned and the profiles argument is ignored. Start-up
    // must therefore call this before anything calls accountServices(), or the app's own
    // controller would not be the one in use.
    if (AccountServices *services = AccountServices::instance())
        return *services;
    return makeAccountServices(profiles);
}

void registerAccountRoutes(RouteTable &table, const AppServices &)
{
    // Shared by the five sign-in routes, which are shown without the shell's navigation. The
    // signed-in pages further down use the default options.
    const RouteOptions fullScreen { .showsNavigation = false };
    table.registerPage(
        QStringLiteral("/login"), [](const RouteMatch &) { return new SignInPage(accountServices()); },
        fullScreen);
    table.registerPage(
        QStringLiteral("/register"), [](const RouteMatch &) { return new RegisterPage(accountServices()); },
        fullScreen);
    table.registerPage(
        QStringLiteral("/forgot"),
        [](const RouteMatch &) { return new ForgotPasswordPage(accountServices()); }, fullScreen);
    table.registerPage(
        QStringLiteral("/password-change"),
        [](const RouteMatch &) { return new SetNewPasswordPage(accountServices()); }, fullScreen);
    table.registerPage(
        QStringLiteral("/mfa/verify"),
        [](const RouteMatch &match) {
            // The page gets the redirect value from the route's own query, so whoever opens this
            // route decides what is passed on.
            return new MfaVerifyPage(accountServices(), match.queryValue(QStringLiteral("redirect")));
        },
        fullScreen);

    table.registerPage(QStringLiteral("/s3keys"), [](const RouteMatch &) {
        AccountServices &services = accountServices();
        return new ApiKeysPage(services.api(), { .storageEndpoint = services.hostedStorageEndpoint() });
    });
    table.registerPage(QStringLiteral("/sessions"), [](const RouteMatch &) {
        AccountServices &services = accountServices();
        return new SessionsPage(services.state(), services.api(), goToRoute);
    });
    table.registerPage(QStringLiteral("/manage-accounts"), [](const RouteMatch &) {
        return new ExternalAccountsPage(accountServices().profiles().state(), pushRoute);
    });

    // The handler list is not part of the table, so filling a second table must not add the
    // handler again: one link would then be handled twice. The routes themselves are registered on
    // each call.
    static bool linksAdded = false;
    if (!linksAdded) {
        linksAdded = true;
        addAppLinkHandler([](const QString &link) {
            return matchUriAndRedirect(goToRoute, link, &accountServices().auth());
        });
    }
}

} // namespace halvane
