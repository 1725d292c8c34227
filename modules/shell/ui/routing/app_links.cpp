/*
 * Offers an incoming link to the registered handlers and, when none takes it, opens the in-app
 * location it maps to.
 */
#include "shell/ui/routing/app_links.h"

#include "core/logging/logger.h"
#include "shell/route_location.h"
#include "shell/ui/routing/app_router.h"

#include <QList>

namespace halvane {

namespace {

// The list is created on first use, so a handler can be added during static initialisation too.
QList<AppLinkHandler> &handlers()
{
    static QList<AppLinkHandler> list;
    return list;
}

} // namespace

void addAppLinkHandler(AppLinkHandler handler)
{
    handlers().append(std::move(handler));
}

bool routeAppLink(AppRouter &router, const QString &link)
{
    const auto location = locationForAppLink(link);
    Logger::get(QString::fromLatin1(kInstanceLoggerName))
        .info(QStringLiteral("App link: ")
            + (location ? loggableLocation(*location) : QStringLiteral("(not ours)")));
    // The first handler that returns true ends the search; later handlers and the router never see
    // the link.
    for (const auto &handler : std::as_const(handlers())) {
        if (handler(link))
            return true;
    }
    if (!location)
        return false;
    router.go(*location);
    return true;
}

} // namespace halvane
