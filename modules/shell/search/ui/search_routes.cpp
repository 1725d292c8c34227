#include "browser/browser_controller.h"
#include "browser/file_index_model.h"
#include "shell/filebrowser/file_browser_context.h"
#include "shell/search/ui/entry_collection_page.h"
#include "shell/search/ui/index_rebuild_control.h"
#include "shell/search/ui/search_page.h"
#include "shell/ui/routing/route_table.h"

namespace halvane {

namespace {

QWidget *collectionPage(std::shared_ptr<ListingPageSource> source)
{
    auto &context = FileBrowserContext::ensure();
    auto *page = new EntryCollectionPage(std::move(source), context.browser, context.clipboard);
    page->startBrowsing();
    return page;
}

} // namespace

void registerSearchRoutes(RouteTable &table)
{
    // The index's prompts and toasts go through the same dialogs and toasts as the browser's.
    static const bool wired = [] {
        auto &context = FileBrowserContext::ensure();
        if (context.fileIndex) {
            answerIndexPrompts(context.fileIndex, context.browser);
            QObject::connect(context.fileIndex, &FileIndexModel::toastRequested, context.browser,
                &BrowserController::toastRequested);
        }
        return true;
    }();
    (void)wired;
    table.registerPage(QStringLiteral("/trash"),
        [](const RouteMatch &) { return collectionPage(std::make_shared<TrashPageSource>()); });
    table.registerPage(QStringLiteral("/recent"),
        [](const RouteMatch &) { return collectionPage(std::make_shared<RecentPageSource>()); });
    table.registerPage(
        QStringLiteral("/search"),
        [](const RouteMatch &) -> QWidget * {
            auto &context = FileBrowserContext::ensure();
            auto *page = new SearchPage(context.browser, context.clipboard, context.fileIndex);
            page->start();
            return page;
        },
        RouteOptions { .showsNavigation = false });
}

} // namespace halvane
