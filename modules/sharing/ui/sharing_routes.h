#pragma once

#include "profiles/storage_profile.h"

#include <functional>
#include <memory>

class QWidget;

namespace halvane {

class ListingPageSource;
class RouteTable;
class ScreenshotScenes;
class SharingServices;
struct RouteMatch;

// What the share routes need of the application besides the services.
struct SharingRouteDeps
{
    // The file browser's page for a listing source (the one "/" and "/folder/" use).
    std::function<QWidget *(std::shared_ptr<ListingPageSource> source, const RouteMatch &match)> browserPage;
    // Makes a received link's profile current without storing it.
    std::function<void(const StorageProfile &profile)> useShareProfile;
};

// "/share", "/shareFiles", "/links", "/s/:shareData" and "/link/:shareId".
void registerSharingRoutes(RouteTable &table, SharingServices &services, SharingRouteDeps deps);

// The source of a "/folder/…" location below an opened share ("shareId" or "shareData" in the
// query), with the link's profile made current; none for other folder locations. The folder
// route's builder asks this first.
std::shared_ptr<ListingPageSource> sharedFolderPageSource(
    const RouteMatch &match, SharingServices &services, const SharingRouteDeps &deps);

void registerSharingScreenshotScenes(ScreenshotScenes &scenes);

} // namespace halvane
