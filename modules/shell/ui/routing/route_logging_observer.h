#pragma once

#include "shell/ui/routing/app_router.h"

#include <functional>

namespace halvane {

// Writes each route change to the debug output ("Route didPush: ", "Route didPop: ",
// "Route dirReplace: ") without the values that carry keys or share data, and tells the app
// lock that the user navigated.
class RouteLoggingObserver : public RouteObserver
{
public:
    explicit RouteLoggingObserver(std::function<void()> onNavigation = {});

    void didPush(const RouteRecord &route, const RouteRecord *previous) override;
    void didPop(const RouteRecord &route, const RouteRecord *previous) override;
    void didReplace(const RouteRecord &newRoute, const RouteRecord *oldRoute) override;

private:
    void note(const QString &prefix, const RouteRecord &route);

    std::function<void()> m_onNavigation;
};

} // namespace halvane
