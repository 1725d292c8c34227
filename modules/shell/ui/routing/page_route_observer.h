#pragma once

#include "shell/ui/routing/app_router.h"

#include <QHash>
#include <QObject>
#include <QPointer>

namespace halvane {

// What a page learns when another route covers it or leaves it visible again.
class RouteAware
{
public:
    virtual ~RouteAware() = default;
    virtual void didPushNext() { }
    virtual void didPopNext() { }
};

// The app-wide route observer that pages subscribe to (the file browser and search pages).
// A page's subscription ends when it unsubscribes or is destroyed.
class PageRouteObserver : public QObject, public RouteObserver
{
    Q_OBJECT

public:
    static PageRouteObserver &instance();

    void subscribe(QWidget *page, RouteAware *aware);
    void unsubscribe(QWidget *page);
    bool isSubscribed(QWidget *page) const { return m_subscribers.contains(page); }

    void didPush(const RouteRecord &route, const RouteRecord *previous) override;
    void didPop(const RouteRecord &route, const RouteRecord *previous) override;

private:
    RouteAware *awareOf(const RouteRecord *record) const;

    QHash<QWidget *, RouteAware *> m_subscribers;
};

} // namespace halvane
