/*
 * Connects the sharing locations to their pages. The routes for making and listing links build
 * pages around the shared services, while the routes for a received link turn the URL fragment
 * into a profile, make it current and hand a listing source to the file browser.
 * sharedFolderPageSource does the same for folders below a received link, which lets the folder
 * route treat them like other listings.
 */
#include "sharing/ui/sharing_routes.h"

#include "browser/entries/entry_completion.h"
#include "browser/listing_page_source.h"
#include "sharing/share_controllers.h"
#include "sharing/share_link_profile.h"
#include "sharing/sharing_error.h"
#include "sharing/sharing_services.h"
#include "sharing/ui/direct_share_page.h"
#include "sharing/ui/hosted_share_page.h"
#include "sharing/ui/share_links_page.h"
#include "sharing/ui/share_ui_actions.h"
#include "shell/ui/routing/route_table.h"

namespace halvane {

namespace {

// A key that is not base64url fails the route (its error page), never the app.
StorageProfile profileOfFragment(const RouteMatch &match, SharingServices &services)
{
    try {
        return shareLinkProfile(match.fragment, services.config().hostedStorageEndpoint);
    } catch (const SharingError &error) {
        // Only SharingError is translated; an exception of another type passes through unchanged.
        throw RouteBuildError(error.what());
    }
}

} // namespace

// The page builders run later than this call. They hold services by reference, so it must outlive
// the table's use of them, and those that need deps keep their own copy.
void registerSharingRoutes(RouteTable &table, SharingServices &services, SharingRouteDeps deps)
{
    table.registerPage(QStringLiteral("/share"), [&services](const RouteMatch &match) -> QWidget * {
        // The entries must be in the controller before the page is made, because its constructor
        // already draws the title from their number.
        services.hostedShare()->setEntries(match.requireExtra<ShareLinkRouteArgs>().entries);
        return new HostedSharePage(services);
    });
    table.registerPage(QStringLiteral("/shareFiles"), [&services](const RouteMatch &match) -> QWidget * {
        services.directShare()->setEntries(match.requireExtra<ShareFilesRouteArgs>().entries);
        return new DirectSharePage(services);
    });
    table.registerPage(
        QStringLiteral("/links"), [&services](const RouteMatch &) { return new ShareLinksPage(services); });
    table.registerPage(
        QStringLiteral("/s/:shareData"), [&services, deps](const RouteMatch &match) -> QWidget * {
            // The key is parsed first, so a bad fragment fails the route before the current
            // profile changes. The profile is then set before the browser page is built.
            deps.useShareProfile(profileOfFragment(match, services));
            return deps.browserPage(std::make_shared<SharedLinkPageSource>(
                                        match.pathParameter(QStringLiteral("shareData")), match.fragment),
                match);
        });
    table.registerPage(
        QStringLiteral("/link/:shareId"), [&services, deps](const RouteMatch &match) -> QWidget * {
            deps.useShareProfile(profileOfFragment(match, services));
            return deps.browserPage(std::make_shared<ShareIdPageSource>(
                                        match.pathParameter(QStringLiteral("shareId")), match.fragment),
                match);
        });
}

std::shared_ptr<ListingPageSource> sharedFolderPageSource(
    const RouteMatch &match, SharingServices &services, const SharingRouteDeps &deps)
{
    const auto shareId = match.queryValue(QStringLiteral("shareId"));
    const auto shareData = match.queryValue(QStringLiteral("shareData"));
    // Leaves before the profile is touched, so an ordinary folder location does not switch the
    // current profile.
    if (!shareId && !shareData)
        return nullptr;
    deps.useShareProfile(profileOfFragment(match, services));
    QString key = match.pathParameter(QStringLiteral("path"));
    // Folder ids end in a slash: "photos/2024" becomes "photos/2024/", "photos/" stays as it is,
    // and an empty path stays empty instead of turning into "/".
    if (!key.isEmpty() && !key.endsWith(QLatin1Char('/')))
        key += QLatin1Char('/');
    auto folder = makeFileEntry();
    folder->id = key;
    folder->type = QStringLiteral("folder");
    // When the query carries both values, shareId wins.
    if (shareId)
        return std::make_shared<ShareIdFolderPageSource>(*shareId, match.fragment, folder);
    return std::make_shared<SharedLinkFolderPageSource>(*shareData, match.fragment, folder);
}

} // namespace halvane
