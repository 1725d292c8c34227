#include "shell/ui/routing/shell_routes.h"

#include "shell/ui/pages/about_page.h"
#include "shell/ui/pages/logs_page.h"
#include "shell/ui/routing/route_table.h"

namespace halvane {

void registerShellRoutes(RouteTable &table)
{
    table.registerPage(QStringLiteral("/about"), [](const RouteMatch &) { return new AboutPage; });
    table.registerPage(QStringLiteral("/logs"), [](const RouteMatch &) { return new LogsPage; });
    table.registerPage(QStringLiteral("/logs/:loggerName"), [](const RouteMatch &match) {
        return new LogsPage(match.pathParameter(QStringLiteral("loggerName")));
    });
}

} // namespace halvane
