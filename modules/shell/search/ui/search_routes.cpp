/*
 * Ties three paths to factories that build the matching page. The two listing routes go through
 * one shared lambda and differ in the source they hand it; search has a factory of its own. The
 * browser context is looked up when a page is built, not when the routes are registered.
 */
#include "shell/search/ui/search_routes.h"

#include "browser/browser_controller.h"
#include "browser/file_index_model.h"
#include "shell/filebrowser/file_browser_context.h"
#include "shell/search/ui/entry_collection_page.h"
#include "shell/search/ui/search_page.h"
#include "shell/ui/routing/app_services.h"
#include "shell/ui/routing/route_table.h"

namespace halvane {

void registerSearchRoutes(RouteTable &table, const AppServices &services)
{
    // Copied by value into the factories, since the table can call them after this function has
    // returned.
    const FileBrowserPageServices pageServices
        = services.listingPages ? *services.listingPages : FileBrowserPageServices {};
    // The pointer itself is captured, so a given context has to live as long as the routes are in
    // use. Without one, ensure() runs as a page is built.
    FileBrowserContext *given = services.fileBrowser;
    const auto context
        = [given]() -> FileBrowserContext & { return given ? *given : FileBrowserContext::ensure(); };
    const auto collectionPage
        = [context, pageServices](std::shared_ptr<ListingPageSource> source) -> QWidget * {
        FileBrowserContext &browser = context();
        auto *page = new EntryCollectionPage(
            std::move(source), browser.browser, browser.clipboard, nullptr, pageServices);
        page->startBrowsing();
        return page;
    };
    table.registerPage(QStringLiteral("/trash"),
        [collectionPage](const RouteMatch &) { return collectionPage(std::make_shared<TrashPageSource>()); });
    table.registerPage(QStringLiteral("/recent"), [collectionPage](const RouteMatch &) {
        return collectionPage(std::make_shared<RecentPageSource>());
    });
    table.registerPage(
        QStringLiteral("/search"),
        [context, pageServices](const RouteMatch &) -> QWidget * {
            FileBrowserContext &browser = context();
            auto *page = new SearchPage(
                browser.browser, browser.clipboard, browser.fileIndex, nullptr, pageServices);
            page->start();
            return page;
        },
        RouteOptions { .showsNavigation = false });
}

} // namespace halvane
