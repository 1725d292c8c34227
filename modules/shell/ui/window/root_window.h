#pragma once

#include "shell/ui/routing/app_services.h"

#include <QMainWindow>

#include <memory>

namespace halvane {

class AppDrawer;
class AppRouter;
class BottomNav;
class BusySpinnerOverlay;
class PageRouteObserver;
class RouteLoggingObserver;
class RouteTable;
class ToastHost;

inline constexpr char kRootWindowTitle[] = "Halvane - Zero Knowledge E2E encrypted storage";

// The application's main window: the router's pages with the drawer beside them and the bottom
// bar below, and the hosts of the toasts and the loading overlays over them.
class RootWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit RootWindow(QWidget *parent = nullptr);
    ~RootWindow() override;

    // The first root window made; dialogs and overlays without a screen go over it.
    static RootWindow *instance();

    RouteTable &routes() { return *m_routes; }
    AppRouter *router() const { return m_router; }
    AppDrawer *drawer() const { return m_drawer; }
    BottomNav *bottomNav() const { return m_bottomNav; }
    ToastHost *toasts() const { return m_toasts; }
    BusySpinnerOverlay *busySpinner() const { return m_busy; }

    // What the drawer and the window's own steps start in other features; given once by the
    // composition root after the routes are registered (the drawer then shows what exists).
    void setShellActions(ShellActions actions);
    const ShellActions &shellActions() const { return m_actions; }

    // Called for every navigation (the app lock's idle test).
    void setNavigationListener(std::function<void()> listener);

    // The bottom bar (and the drawer) hidden while a page asks for it: a route's options are
    // fixed, but the file browser hides the bar only while its target mode is on, and share
    // pages have neither. Kept on the page widget, so it applies whenever that page is shown.
    static void setPageHidesNavigation(QWidget *page, bool bottomBar, bool drawer = false);
    static bool pageHidesBottomNavigation(const QWidget *page);
    static bool pageHidesDrawer(const QWidget *page);

private:
    void routeChanged();

    std::unique_ptr<RouteTable> m_routes;
    AppRouter *m_router = nullptr;
    AppDrawer *m_drawer = nullptr;
    BottomNav *m_bottomNav = nullptr;
    ToastHost *m_toasts = nullptr;
    BusySpinnerOverlay *m_busy = nullptr;
    std::unique_ptr<RouteLoggingObserver> m_logging;
    std::function<void()> m_navigationListener;
    ShellActions m_actions;
};

} // namespace halvane
