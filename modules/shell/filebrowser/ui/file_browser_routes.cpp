/*
 * Builds the listing pages behind the "/" and "/folder/" routes and connects the browser's signals
 * to the shell's overlay, toasts and router. Each route handler picks a page source, then passes
 * it with the route match to one shared maker function, which applies the sort from the query,
 * creates the page and starts it. The handlers run long after registration, so they hold copies of
 * the service callbacks and a plain pointer to the given context, which must outlive the route
 * table.
 */
#include "shell/filebrowser/ui/file_browser_routes.h"

#include "browser/browser_controller.h"
#include "browser/entries/entry_completion.h"
#include "browser/entry_clipboard.h"
#include "browser/file_index_model.h"
#include "core/settings/shared_enums.h"
#include "shell/filebrowser/file_browser_context.h"
#include "shell/filebrowser/ui/browser_commands.h"
#include "shell/filebrowser/ui/file_browser_page.h"
#include "shell/ui/feedback/loading_overlay.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/routing/app_router.h"
#include "shell/ui/routing/app_services.h"
#include "shell/ui/routing/route_table.h"

namespace halvane {

namespace {

// "column" and "dir" carry a non-default sort across folder routes; a value that names no member
// gives the default (name, ascending), as a hand-typed or outdated location may hold one.
void applySortQuery(ListingPageSource &page, const RouteMatch &match)
{
    // An absent key leaves the source's own sort untouched. The two keys are handled apart, so an
    // unknown column does not discard a valid direction.
    if (const auto column = match.queryValue(QStringLiteral("column"))) {
        try {
            page.sortColumn = enumFromName<EntrySortColumn>(*column);
        } catch (const UnknownEnumNameError &) {
            page.sortColumn = EntrySortColumn::name;
        }
    }
    if (const auto direction = match.queryValue(QStringLiteral("dir"))) {
        try {
            page.sortDirection = enumFromName<EntrySortDirection>(*direction);
        } catch (const UnknownEnumNameError &) {
            page.sortDirection = EntrySortDirection::asc;
        }
    }
}

// The parameters match the toastRequested signals of both the controller and the file index, so
// the function serves as the slot for each.
void showKindToast(const QString &text, ToastKind kind, int durationMs)
{
    ToastOptions options;
    // A duration of 0 or less means "not given" and keeps the default of ToastOptions: 5000 gives
    // 5000 ms, 0 leaves the default.
    options.durationMs = durationMs > 0 ? durationMs : options.durationMs;
    if (kind == ToastKind::error)
        showErrorToast(text, options);
    else if (kind == ToastKind::warning)
        showWarningToast(text, options);
    else
        showToast(text, options);
}

} // namespace

// Call this once per context: a second call would connect the lambdas again and show every toast
// and prompt twice.
void wireFileBrowserFeedback(FileBrowserContext &context, AppRouter &router)
{
    // The controller's operations report through the shell's one overlay and toasts.
    BrowserController *browser = context.browser;
    QObject::connect(browser, &BrowserController::overlayShown, browser,
        [](const QString &text) { showLoadingOverlay({ .message = text }); });
    QObject::connect(browser, &BrowserController::overlayHidden, browser, [] { hideLoadingOverlay(); });
    QObject::connect(browser, &BrowserController::toastRequested, browser, showKindToast);
    // The router is the receiver here, so the connection ends with whichever of the controller and
    // the router goes first, and the captured pointer is not used after that.
    QObject::connect(browser, &BrowserController::navigationRequested, &router,
        [router = &router](const QString &route) { router->push(route); });
    // The file index asks before it builds or refreshes itself, and reports by toasts.
    if (FileIndexModel *index = context.fileIndex) {
        // The index is the receiver, but the lambda also uses the controller through a plain
        // pointer, so the controller must live as long as the index can still ask.
        QObject::connect(index, &FileIndexModel::promptRequested, index,
            [index, browser](const IndexPrompt &prompt, bool askToRefreshResults) {
                promptIndexRebuild(*index, *browser, prompt, askToRefreshResults);
            });
        QObject::connect(index, &FileIndexModel::toastRequested, index, showKindToast);
    }
}

std::function<FileBrowserPage *(std::shared_ptr<ListingPageSource>, const RouteMatch &)> fileBrowserPageMaker(
    const AppServices &services)
{
    // The ties are copied once, when the maker is built. Changes made to services.listingPages
    // afterwards do not reach pages made by this maker.
    const FileBrowserPageServices pageServices
        = services.listingPages ? *services.listingPages : FileBrowserPageServices {};
    FileBrowserContext *given = services.fileBrowser;
    return [pageServices, given](std::shared_ptr<ListingPageSource> source, const RouteMatch &match) {
        applySortQuery(*source, match);
        // With no context given, the app-wide one is asked for when a page is made, not at
        // registration.
        FileBrowserContext &context = given ? *given : FileBrowserContext::ensure();
        // The sort has to be applied before this line, because the source is moved into the page
        // here. The page has no parent yet; whoever receives it from the route takes it over.
        auto *page = new FileBrowserPage(std::move(source), context.browser, context.clipboard, pageServices);
        page->startBrowsing();
        return page;
    };
}

void registerFileBrowserRoutes(RouteTable &table, const AppServices &services)
{
    const auto browserPage = fileBrowserPageMaker(services);
    table.registerPage(
        QStringLiteral("/"), [browserPage, checks = services.homeStartChecks](const RouteMatch &match) {
            // The root page already browses when the start checks get it, as the maker calls
            // startBrowsing() before it returns.
            FileBrowserPage *home = browserPage(std::make_shared<RootPageSource>(), match);
            if (checks)
                checks(home);
            return home;
        });
    // The (.*) pattern lets the path contain slashes, so nested folders need no route of their
    // own. Sources are tried in order: shared link, entry passed along, key from the path.
    table.registerPage(
        QStringLiteral("/folder/:path(.*)"),
        [browserPage, shared = services.sharedFolderSource](const RouteMatch &match) -> QWidget * {
            // A folder below an opened share link lists that share.
            if (shared) {
                // A null source means the location belongs to no opened share, and the normal
                // folder handling below takes over.
                if (std::shared_ptr<ListingPageSource> source = shared(match))
                    return browserPage(std::move(source), match);
            }
            // A folder opened from a row comes with its entry; a typed or restored location has its key only.
            FileEntryPtr folder;
            // The pointer form of any_cast gives null instead of throwing when the extra is empty
            // or holds another type. A null entry or one that is a file is turned down too, and
            // the path decides.
            if (const auto *entry = std::any_cast<FileEntryPtr>(&match.extra);
                entry && *entry && (*entry)->isFolder())
                folder = *entry;
            else {
                // Folder keys end in a slash: "Photos/2026" becomes "Photos/2026/", while
                // "Photos/" stays as it is. An empty path stays empty rather than turning into
                // "/".
                QString key = match.pathParameter(QStringLiteral("path"));
                if (!key.isEmpty() && !key.endsWith(QLatin1Char('/')))
                    key += QLatin1Char('/');
                folder = newFileEntry(key, std::nullopt, true);
            }
            // Only the presence of "offline" counts, whatever its value.
            if (match.hasQueryKey(QStringLiteral("offline")))
                return browserPage(std::make_shared<OfflineFolderPageSource>(folder), match);
            return browserPage(std::make_shared<FolderPageSource>(folder), match);
        });
}

} // namespace halvane
