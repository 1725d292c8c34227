#pragma once

#include "settings/ui/settings_context.h"

namespace halvane {

class RouteTable;
class ScreenshotScenes;

// The settings pages as the running application gives them: its profile controller, its
// settings, the shell's dialogs, toasts and routes, and the mount and lock services.
SettingsContext appSettingsContext();

// "/settings" and "/profile-settings", and the About page's links and footer.
void registerSettingsRoutes(RouteTable &table);
// "settings" and "profile-settings" for an S3, an rclone and a hosted profile.
void registerSettingsScreenshotScenes(ScreenshotScenes &scenes);

} // namespace halvane
