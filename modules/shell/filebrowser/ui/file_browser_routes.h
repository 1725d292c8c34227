#pragma once

#include <functional>
#include <memory>

namespace halvane {

class AppRouter;
class RouteTable;
struct AppServices;
class FileBrowserPage;
class ListingPageSource;
struct RouteMatch;
struct FileBrowserContext;

// The listing pages' feedback, wired once for the run: the controller's overlay, toasts and
// navigations, and the file index's prompts and toasts (one dialog per prompt, one toast each).
void wireFileBrowserFeedback(FileBrowserContext &context, AppRouter &router);

// "/" and "/folder/:path(.*)" over the services' browser context (the app-wide one when none is
// given) with the services' listing-page ties.
void registerFileBrowserRoutes(RouteTable &table, const AppServices &services);

// The listing page for a source, as "/" and "/folder/" make it (other features' routes use it).
std::function<FileBrowserPage *(std::shared_ptr<ListingPageSource>, const RouteMatch &)> fileBrowserPageMaker(
    const AppServices &services);

} // namespace halvane
