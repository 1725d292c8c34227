#pragma once

#include "shell/ui/routing/route_table.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QStackedWidget;
class QWidget;

namespace halvane {

// One page on the router's stack: its match and its widget.
struct RouteRecord
{
    RouteMatch match;
    QPointer<QWidget> page;
};

// Told of every push, pop and replace (previous: the route below, or null).
class RouteObserver
{
public:
    virtual ~RouteObserver() = default;
    virtual void didPush(const RouteRecord &route, const RouteRecord *previous) { }
    virtual void didPop(const RouteRecord &route, const RouteRecord *previous) { }
    virtual void didReplace(const RouteRecord &newRoute, const RouteRecord *oldRoute) { }
};

// The app's router: a stack of pages over the route table. Every navigation runs the redirect
// first; a location no pattern matches, or whose pattern has no page yet, or whose builder
// fails, shows the router's error page.
class AppRouter : public QObject
{
    Q_OBJECT

public:
    AppRouter(const RouteTable &table, QWidget *viewParent = nullptr);
    ~AppRouter() override;

    // The root router, for code without a screen (tray, notifications, links). Set by the root window.
    static AppRouter *instance();
    static void setInstance(AppRouter *router);

    // The widget that shows the top page.
    QStackedWidget *view() const { return m_view; }

    // Location in, location out; globalRedirect with the current profile by default.
    void setRedirect(std::function<QString(const QString &)> redirect);
    // Not owned; observers are told in the order added.
    void addObserver(RouteObserver *observer);
    void removeObserver(RouteObserver *observer);

    // Puts the route on top of the current one.
    void push(const QString &location, std::any extra = {});
    // Replaces the whole stack with the route.
    void go(const QString &location, std::any extra = {});
    // Replaces the top route.
    void replace(const QString &location, std::any extra = {});
    // Removes the top route; false when it is the only one.
    bool pop();
    bool canPop() const;

    // The current location; "" before the first navigation.
    QString currentLocation() const;
    const RouteRecord *current() const;
    int depth() const { return int(m_stack.size()); }
    RouteOptions currentOptions() const;

Q_SIGNALS:
    void currentChanged(const QString &location);

private:
    RouteRecord makeRecord(const QString &location, std::any extra);
    void show();

    const RouteTable &m_table;
    QStackedWidget *m_view;
    std::function<QString(const QString &)> m_redirect;
    std::vector<RouteObserver *> m_observers;
    std::vector<RouteRecord> m_stack;
};

// The current location and the section logic of notification taps: nothing when the location is
// the target, "go" when it is below the target, else "push".
void navigateToSection(AppRouter &router, const QString &target);
// True when the current location is "/" or nothing can be popped, else whether it equals the given one.
bool isCurrentRoute(const AppRouter &router, const QString &location);

} // namespace halvane
