/*
 * Passes the router's push and pop events on to the page that was covered or uncovered, found by
 * its widget.
 */
#include "shell/ui/routing/page_route_observer.h"

#include <QWidget>

namespace halvane {

PageRouteObserver &PageRouteObserver::instance()
{
    static PageRouteObserver observer;
    return observer;
}

void PageRouteObserver::subscribe(QWidget *page, RouteAware *aware)
{
    if (!page || !aware)
        return;
    m_subscribers.insert(page, aware);
    // The captured pointer serves only as the hash key and is never dereferenced, since the widget
    // is already being destroyed.
    connect(page, &QObject::destroyed, this, [this, page] { m_subscribers.remove(page); });
}

void PageRouteObserver::unsubscribe(QWidget *page)
{
    m_subscribers.remove(page);
}

RouteAware *PageRouteObserver::awareOf(const RouteRecord *record) const
{
    if (!record || !record->page)
        return nullptr;
    return m_subscribers.value(record->page.data(), nullptr);
}

void PageRouteObserver::didPush(const RouteRecord &, const RouteRecord *previous)
{
    // A go passes no previous route, so the pages it discards hear nothing.
    if (auto *aware = awareOf(previous))
        aware->didPushNext();
}

void PageRouteObserver::didPop(const RouteRecord &, const RouteRecord *previous)
{
    if (auto *aware = awareOf(previous))
        aware->didPopNext();
}

} // namespace halvane
