#pragma once

namespace halvane {

class RouteTable;
class ScreenshotScenes;

// The shell's own pages: "/about", "/logs" and "/logs/:loggerName".
void registerShellRoutes(RouteTable &table);
// The shell's screens for scripts/screenshots: about, logs, the status views, the drawer
// variants, a toast, the confirmation dialog and the loading overlay.
void registerShellScreenshotScenes(ScreenshotScenes &scenes);

} // namespace halvane
