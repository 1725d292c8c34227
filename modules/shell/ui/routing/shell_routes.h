#pragma once

namespace halvane {

class RouteTable;
struct AppServices;
class ScreenshotScenes;

// The shell's own pages: "/about", "/logs" and "/logs/:loggerName".
void registerShellRoutes(RouteTable &table, const AppServices &services);
// The shell's screens for scripts/screenshots: about, logs, the status views, the drawer
// variants, a toast, the confirmation dialog and the loading overlay.
void registerShellScreenshotScenes(ScreenshotScenes &scenes);

} // namespace halvane
