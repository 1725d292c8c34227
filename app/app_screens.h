#pragma once

namespace halvane {

class RouteTable;
class ScreenshotScenes;

// Every module's routes, registered into the root window's table at start-up. A module declares
// its function with halvane_screens(... ROUTES fn) in its own CMakeLists.txt; the build writes the
// calls, so no shared list is edited.
void registerAppRoutes(RouteTable &table);
// Every module's screenshot scenes (halvane_screens(... SCENES fn)), for scripts/screenshots.
void registerAppScreenshotScenes(ScreenshotScenes &scenes);

} // namespace halvane
