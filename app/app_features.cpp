#include "app_features.h"

#include "app_screens.h"

#include "account/ui/account_routes.h"
#include "media/ui/preview_routes.h"
#include "settings/ui/settings_routes.h"
#include "shell/entryactions/ui/entry_action_routes.h"
#include "shell/filebrowser/ui/file_browser_routes.h"
#include "shell/search/ui/search_routes.h"
#include "shell/ui/routing/app_services.h"
#include "shell/ui/routing/shell_routes.h"

namespace halvane {

void registerConnectionRoutes(RouteTable &table, const AppServices &services);

void registerAppFeatures(RouteTable &table, const AppServices &services)
{
    registerConnectionRoutes(table, services);
    registerAccountRoutes(table, services);
    registerMediaRoutes(table, services);
    registerFileBrowserRoutes(table, services);
    registerEntryActionRoutes(table, services);
    registerSearchRoutes(table, services);
    registerShellRoutes(table, services);
    registerSettingsRoutes(table, services);
    // Modules that still declare `ROUTES` in halvane_screens() without services.
    registerAppRoutes(table);
}

} // namespace halvane
