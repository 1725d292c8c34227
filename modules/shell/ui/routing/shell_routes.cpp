/*
 * Fills the route table with factories that build a new page each time they are called. Both log
 * routes share one factory and differ only in the logger name they pass.
 */
#include "shell/ui/routing/shell_routes.h"

#include "shell/ui/pages/about_page.h"
#include "shell/ui/pages/logs_page.h"
#include "shell/ui/routing/app_services.h"
#include "shell/ui/routing/route_table.h"

namespace halvane {

void registerShellRoutes(RouteTable &table, const AppServices &services)
{
    const ShellActions &actions = services.shell;
    table.registerPage(QStringLiteral("/about"),
        [support = actions.aboutSupportSection](const RouteMatch &) { return new AboutPage(support); });
    // The tray action is copied into the factory, so a later change to services does not reach the
    // pages it builds.
    const auto logsPage = [tray = actions.setTrayIcon](std::optional<QString> loggerName) {
        auto *page = new LogsPage(std::move(loggerName));
        page->setTrayIconAction(tray);
        return page;
    };
    table.registerPage(QStringLiteral("/logs"),
        [logsPage](const RouteMatch &) -> QWidget * { return logsPage(std::nullopt); });
    table.registerPage(QStringLiteral("/logs/:loggerName"), [logsPage](const RouteMatch &match) -> QWidget * {
        return logsPage(match.pathParameter(QStringLiteral("loggerName")));
    });
}

} // namespace halvane
