#pragma once

#include "settings/ui/settings_context.h"

namespace halvane {

class RouteTable;
class ScreenshotScenes;
struct AppServices;

// The settings pages as the running application gives them: its profile controller, its
// settings, the shell's dialogs, toasts and routes, the open listings' reload, and the mount and
// lock services. Without services (screenshots) the app-wide instances stand in.
SettingsContext appSettingsContext(const AppServices &services);

// The About page's links and footer, as the settings give them.
QWidget *makeAboutSupportSection(QWidget *parent);

// "/settings" and "/profile-settings".
void registerSettingsRoutes(RouteTable &table, const AppServices &services);
// "settings" and "profile-settings" for an S3, an rclone and a hosted profile.
void registerSettingsScreenshotScenes(ScreenshotScenes &scenes);

} // namespace halvane
