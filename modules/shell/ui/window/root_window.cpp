/*
 * Assembles the main window and ties page navigation to the bars around the pages. The constructor
 * creates the drawer, router and bottom bar, then installs the redirect, the observers and the
 * shortcuts. Every change of the current page reaches routeChanged, which combines the route's
 * options with flags stored on the page widget to decide which bars show. Shell actions and the
 * navigation listener arrive later through setters, so the callbacks look them up when they run.
 */
#include "shell/ui/window/root_window.h"

#include "profiles/profile_state.h"
#include "shell/route_location.h"
#include "shell/ui/feedback/busy_spinner_overlay.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/routing/app_router.h"
#include "shell/ui/routing/page_route_observer.h"
#include "shell/ui/routing/route_logging_observer.h"
#include "shell/ui/window/app_drawer.h"
#include "shell/ui/window/bottom_nav.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace halvane {

namespace {

// A QPointer turns null when its window is destroyed, so instance() never returns a dangling
// pointer, and a window made afterwards can take the place.
QPointer<RootWindow> g_root;

constexpr char kHidesBottomNavigation[] = "hidesBottomNavigation";
constexpr char kHidesDrawer[] = "hidesDrawer";

} // namespace

RootWindow::RootWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_routes(std::make_unique<RouteTable>())
{
    setObjectName(QStringLiteral("rootWindow"));
    setWindowTitle(QString::fromLatin1(kRootWindowTitle));
    setMinimumSize(800, 600);
    resize(1280, 800);
    if (!g_root)
        g_root = this;

    auto *central = new QWidget(this);
    auto *row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_drawer = new AppDrawer(central);
    row->addWidget(m_drawer);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_router = new AppRouter(*m_routes, central);
    column->addWidget(m_router->view(), 1);
    m_bottomNav = new BottomNav(m_router, central);
    column->addWidget(m_bottomNav);
    row->addLayout(column, 1);
    setCentralWidget(central);
    if (!AppRouter::instance())
        AppRouter::setInstance(m_router);

    // The pending upload target is offered before the redirect is decided, and only for "/".
    // m_actions is read at call time, so an action that has not been set yet is simply skipped.
    m_router->setRedirect([this](const QString &location) {
        if (location == QLatin1String("/") && m_actions.showPendingUploadTarget)
            m_actions.showPendingUploadTarget();
        return globalRedirect(location, ProfileState::instance().current().has_value());
    });
    // Captures the window rather than the listener, so setNavigationListener can set or replace it
    // after construction.
    m_logging = std::make_unique<RouteLoggingObserver>([this] {
        if (m_navigationListener)
            m_navigationListener();
    });
    m_router->addObserver(m_logging.get());
    m_router->addObserver(&PageRouteObserver::instance());
    connect(m_router, &AppRouter::currentChanged, this, &RootWindow::routeChanged);

    m_toasts = new ToastHost(this);
    m_busy = new BusySpinnerOverlay(this);

    // Back on every page. QKeySequence::Back is Alt+Left on Linux: each key once, and no page binds
    // them again, or Qt finds the shortcut ambiguous and runs neither.
    auto *back = new QAction(QStringLiteral("Back"), this);
    QList<QKeySequence> backKeys = QKeySequence::keyBindings(QKeySequence::Back);
    for (const QKeySequence &keys : { QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::Key_Backspace) })
        if (!backKeys.contains(keys))
            backKeys.append(keys);
    back->setShortcuts(backKeys);
    connect(back, &QAction::triggered, this, [this] {
        // Backspace edits a focused text field (fields take the key before shortcuts do).
        if (m_router->canPop())
            m_router->pop();
    });
    addAction(back);
    auto *quit = new QAction(QStringLiteral("Quit"), this);
    quit->setShortcut(QKeySequence::Quit);
    // Quitting by shortcut goes through the drawer's confirmation instead of closing the window
    // directly.
    connect(quit, &QAction::triggered, m_drawer, &AppDrawer::confirmQuitApp);
    addAction(quit);
}

RootWindow::~RootWindow()
{
    // Clears the global router only if it is this window's, so destroying a second window leaves
    // the first one's router in place.
    if (AppRouter::instance() == m_router)
        AppRouter::setInstance(nullptr);
    // The router is not deleted here, while m_logging is freed right after this body, so the
    // router must let go of its observers first.
    m_router->removeObserver(&PageRouteObserver::instance());
    m_router->removeObserver(m_logging.get());
}

RootWindow *RootWindow::instance()
{
    return g_root;
}

void RootWindow::setShellActions(ShellActions actions)
{
    m_actions = std::move(actions);
    // The drawer gets pointers to members of this window, so m_actions has to be filled before
    // this call.
    m_drawer->setServices(m_routes.get(), &m_actions);
}

void RootWindow::setNavigationListener(std::function<void()> listener)
{
    m_navigationListener = std::move(listener);
}

// Stores the flags on the page and returns early when neither changes. A page that is not current
// needs no update now, because routeChanged reads its flags when it is shown.
void RootWindow::setPageHidesNavigation(QWidget *page, bool bottomBar, bool drawer)
{
    if (!page || (pageHidesBottomNavigation(page) == bottomBar && pageHidesDrawer(page) == drawer))
        return;
    page->setProperty(kHidesBottomNavigation, bottomBar);
    page->setProperty(kHidesDrawer, drawer);
    // A page that is not inside a root window yet reports another top-level widget, so the first
    // root window is used instead.
    RootWindow *root = qobject_cast<RootWindow *>(page->window());
    if (!root)
        root = g_root;
    if (root && root->m_router->view()->currentWidget() == page)
        root->routeChanged();
}

bool RootWindow::pageHidesBottomNavigation(const QWidget *page)
{
    // A property that was never set converts to false, so pages show the bar unless they ask
    // otherwise.
    return page && page->property(kHidesBottomNavigation).toBool();
}

bool RootWindow::pageHidesDrawer(const QWidget *page)
{
    return page && page->property(kHidesDrawer).toBool();
}

void RootWindow::routeChanged()
{
    const bool navigation = m_router->currentOptions().showsNavigation;
    QWidget *page = m_router->view()->currentWidget();
    // Both sides must agree: a route without navigation hides the drawer whatever the page says,
    // and a page can hide it on a route that has navigation.
    m_drawer->setVisible(navigation && !pageHidesDrawer(page));
    m_bottomNav->setVisible(navigation && !pageHidesBottomNavigation(page));
    m_bottomNav->refresh();
}

} // namespace halvane
