/*
 * Reports each push, pop and replace through one helper, which calls the navigation callback and
 * then logs the location in its loggable form.
 */
#include "shell/ui/routing/route_logging_observer.h"

#include "core/logging/logger.h"
#include "shell/route_location.h"

namespace halvane {

RouteLoggingObserver::RouteLoggingObserver(std::function<void()> onNavigation)
    : m_onNavigation(std::move(onNavigation))
{ }

void RouteLoggingObserver::note(const QString &prefix, const RouteRecord &route)
{
    // The callback is optional; calling an empty std::function would throw.
    if (m_onNavigation)
        m_onNavigation();
    Logger::get(QString::fromLatin1(kRouterLoggerName)).info(prefix + loggableLocation(route.match.location));
}

void RouteLoggingObserver::didPush(const RouteRecord &route, const RouteRecord *)
{
    note(QStringLiteral("Route didPush: "), route);
}

void RouteLoggingObserver::didPop(const RouteRecord &route, const RouteRecord *)
{
    note(QStringLiteral("Route didPop: "), route);
}

// Logs the route that took over, not the one it replaced.
void RouteLoggingObserver::didReplace(const RouteRecord &newRoute, const RouteRecord *)
{
    note(QStringLiteral("Route dirReplace: "), newRoute);
}

} // namespace halvane
