/*
 * Turns locations into page widgets and keeps them as a stack whose top is the visible one. A
 * navigation first makes its record (redirect, table lookup, page build), then changes the stack,
 * shows the new top and emits currentChanged, and only then tells the observers. Pages that leave
 * the stack are taken out of the view and deleted last, so observers can still reach them. The
 * free functions at the end choose or judge a navigation by comparing location strings.
 */
#include "shell/ui/routing/app_router.h"

#include "core/ui/accessible_roles.h"

#include "core/logging/logger.h"
#include "profiles/profile_state.h"
#include "shell/route_location.h"
#include "shell/ui/routing/route_error_page.h"

#include <QStackedWidget>

namespace halvane {

namespace {

AppRouter *g_router = nullptr;

} // namespace

AppRouter *AppRouter::instance()
{
    return g_router;
}

void AppRouter::setInstance(AppRouter *router)
{
    g_router = router;
}

// The table is kept by reference and must outlive the router. The default redirect asks for the
// current profile at each navigation, so a change of profile counts from the next one.
AppRouter::AppRouter(const RouteTable &table, QWidget *viewParent)
    : QObject(viewParent)
    , m_table(table)
    , m_view(new QStackedWidget(viewParent))
    , m_redirect([](const QString &location) {
        return globalRedirect(location, ProfileState::instance().current().has_value());
    })
{
    m_view->setObjectName(QStringLiteral("routerView"));
    // Covered pages stay out of what a screen reader meets.
    exposeCurrentPageOnly(m_view);
}

AppRouter::~AppRouter()
{
    // Clears the shared pointer only if it still names this router; destroying another router
    // leaves the registered one in place.
    if (g_router == this)
        g_router = nullptr;
}

void AppRouter::setRedirect(std::function<QString(const QString &)> redirect)
{
    m_redirect = std::move(redirect);
}

void AppRouter::addObserver(RouteObserver *observer)
{
    m_observers.push_back(observer);
}

void AppRouter::removeObserver(RouteObserver *observer)
{
    std::erase(m_observers, observer);
}

// The record stores the location after the redirect, so that is what currentLocation and the
// observers see, not the one the caller asked for.
RouteRecord AppRouter::makeRecord(const QString &location, std::any extra)
{
    const QString target = m_redirect ? m_redirect(location) : location;
    RouteRecord record;
    auto match = m_table.resolve(target, std::move(extra));
    if (!match) {
        // The pattern stays empty here, which is how currentOptions recognises a location that
        // matched nothing.
        record.match.location = target;
        record.match.path = RouteLocationParts::split(target).path;
        record.page
            = new RouteErrorPage(QStringLiteral("Page not found: ") + loggableLocation(target), m_view);
        return record;
    }
    record.match = std::move(*match);
    QWidget *page = nullptr;
    // A builder may throw, for example RouteBuildError from requireExtra. Catching it here keeps
    // the stack usable: the caller gets a record with an error page that shows the exception's
    // text.
    try {
        page = m_table.build(record.match);
        if (!page)
            page = new RouteErrorPage(QStringLiteral("Page not found: ") + loggableLocation(target), m_view);
    } catch (const std::exception &e) {
        Logger::get(QString::fromLatin1(kInstanceLoggerName))
            .warning(QStringLiteral("Route build failed: ") + loggableLocation(target),
                QString::fromUtf8(e.what()));
        page = new RouteErrorPage(QString::fromUtf8(e.what()), m_view);
    }
    record.page = page;
    return record;
}

void AppRouter::show()
{
    if (m_stack.empty())
        return;
    QWidget *page = m_stack.back().page;
    if (page) {
        // A page joins the view only the first time it is shown. After a pop the uncovered page is
        // already in there and just becomes current again.
        if (m_view->indexOf(page) < 0)
            m_view->addWidget(page);
        m_view->setCurrentWidget(page);
    }
    Q_EMIT currentChanged(currentLocation());
}

void AppRouter::push(const QString &location, std::any extra)
{
    RouteRecord record = makeRecord(location, std::move(extra));
    m_stack.push_back(record);
    show();
    // Taken after push_back, which may move the records to new memory. With two routes on the
    // stack this is index 0; with one there is no previous route.
    const RouteRecord *previous = m_stack.size() > 1 ? &m_stack[m_stack.size() - 2] : nullptr;
    // The loop runs over a copy, so an observer can add or remove observers from its callback
    // without breaking the iteration.
    for (auto *observer : std::vector(m_observers))
        observer->didPush(m_stack.back(), previous);
}

void AppRouter::go(const QString &location, std::any extra)
{
    // The new page is built while the old stack is still in place, so a builder that asks for the
    // current location gets the one being left.
    RouteRecord record = makeRecord(location, std::move(extra));
    std::vector<RouteRecord> old;
    old.swap(m_stack);
    m_stack.push_back(record);
    show();
    // The routes below are leaving, not covered: no page is told it was covered.
    for (auto *observer : std::vector(m_observers))
        observer->didPush(m_stack.back(), nullptr);
    // The pages that left the stack are released once nothing shows them.
    for (auto &gone : old) {
        // The page pointer is null if the widget was destroyed elsewhere. deleteLater waits for
        // the event loop, because the navigation may come from a button on the very page being
        // removed.
        if (gone.page) {
            m_view->removeWidget(gone.page);
            gone.page->deleteLater();
        }
    }
}

void AppRouter::replace(const QString &location, std::any extra)
{
    // With nothing to replace this is a plain push, and observers hear didPush instead of
    // didReplace.
    if (m_stack.empty()) {
        push(location, std::move(extra));
        return;
    }
    RouteRecord record = makeRecord(location, std::move(extra));
    RouteRecord old = m_stack.back();
    m_stack.back() = record;
    show();
    for (auto *observer : std::vector(m_observers))
        observer->didReplace(m_stack.back(), &old);
    if (old.page) {
        m_view->removeWidget(old.page);
        old.page->deleteLater();
    }
}

bool AppRouter::pop()
{
    // The last route is never popped, so after pop_back the stack still has a top to show and to
    // pass to the observers.
    if (!canPop())
        return false;
    RouteRecord gone = m_stack.back();
    m_stack.pop_back();
    show();
    for (auto *observer : std::vector(m_observers))
        observer->didPop(gone, &m_stack.back());
    if (gone.page) {
        m_view->removeWidget(gone.page);
        gone.page->deleteLater();
    }
    return true;
}

bool AppRouter::canPop() const
{
    return m_stack.size() > 1;
}

QString AppRouter::currentLocation() const
{
    return m_stack.empty() ? QString() : m_stack.back().match.location;
}

const RouteRecord *AppRouter::current() const
{
    return m_stack.empty() ? nullptr : &m_stack.back();
}

RouteOptions AppRouter::currentOptions() const
{
    return m_stack.empty() || m_stack.back().match.pattern.isEmpty()
        ? RouteOptions {}
        : m_table.options(m_stack.back().match.pattern);
}

void navigateToSection(AppRouter &router, const QString &target)
{
    const QString current = router.currentLocation();
    Logger::get(QString::fromLatin1(kRouterLoggerName))
        .info(QStringLiteral("currentLocation: ") + loggableLocation(current)
            + QStringLiteral(", desiredLocation: ") + loggableLocation(target));
    if (current == target)
        return;
    // The added slash limits this to real child paths: from "/logs/app" the target "/logs" leads
    // to go, while a location such as "/logsheet" would lead to push.
    if (current.startsWith(target + QLatin1Char('/')))
        router.go(target);
    else
        router.push(target);
}

bool isCurrentRoute(const AppRouter &router, const QString &location)
{
    const QString current = router.currentLocation();
    if (current == QLatin1String("/") || !router.canPop())
        return true;
    return current == location;
}

} // namespace halvane
