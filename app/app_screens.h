#pragma once

namespace halvane {

class RouteTable;
class ScreenshotScenes;

// The routes of modules that declare halvane_screens(... ROUTES fn) and need no services; the
// build writes the calls. registerAppFeatures calls it after the features it lists.
void registerAppRoutes(RouteTable &table);
// Every module's screenshot scenes (halvane_screens(... SCENES fn)), for scripts/screenshots.
void registerAppScreenshotScenes(ScreenshotScenes &scenes);

} // namespace halvane
