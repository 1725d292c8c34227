/*
 * Shows the tab bar and keeps its selection in line with the router. refresh() reads the current
 * path, rebuilds the buttons only when the profile calls for other tabs, then marks the selected
 * one. A click goes to openBottomNavTab(), which navigates and calls refresh() again. m_tabs,
 * m_buttons and the button ids share one index, which m_current and the click handlers rely on.
 */
#include "shell/ui/window/bottom_nav.h"

#include "core/logging/logger.h"
#include "profiles/profile_state.h"
#include "shell/route_location.h"
#include "shell/shell_profile_kind.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/routing/app_router.h"
#include "shell/ui/window/svg_icon.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

namespace halvane {

namespace {

QString iconOf(const QString &route)
{
    if (route == QLatin1String("/recent"))
        return QStringLiteral("recent");
    if (route == QLatin1String("/trash"))
        return QStringLiteral("delete");
    if (route == QLatin1String("/settings"))
        return QStringLiteral("settings");
    return QStringLiteral("files");
}

} // namespace

BottomNav::BottomNav(AppRouter *router, QWidget *parent)
    : QWidget(parent)
    , m_router(router)
{
    setObjectName(QStringLiteral("bottomNav"));
    setAutoFillBackground(true);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(8, 2, 8, 2);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    // Only profile changes are connected here; after a route change made elsewhere, refresh() has
    // to be called for the selection to follow.
    connect(&ProfileState::instance(), &ProfileState::changed, this, &BottomNav::refresh);
    refresh();
}

QToolButton *BottomNav::tabButton(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons[index] : nullptr;
}

void BottomNav::refresh()
{
    QString path = QStringLiteral("/");
    // Without a router or a current route the path stays "/"; a missing router is also logged, by
    // way of the exception.
    try {
        if (!m_router)
            throw std::runtime_error("no router");
        if (m_router->current())
            path = m_router->current()->match.path;
    } catch (const std::exception &e) {
        Logger::get(QString::fromLatin1(kInstanceLoggerName))
            .warning(
                QStringLiteral("_BottomNavState failed to get route name: ") + QString::fromUtf8(e.what()));
    }
    const auto tabs = bottomNavTabs(ProfileState::instance().current());
    // Unchanged tabs keep their buttons. Replaced ones leave the group at once, while
    // deleteLater() keeps them alive until control is back in the event loop, as a refresh can run
    // inside a button's own click.
    if (tabs != m_tabs) {
        for (auto *button : std::as_const(m_buttons)) {
            m_group->removeButton(button);
            button->deleteLater();
        }
        m_buttons.clear();
        while (auto *item = m_layout->takeAt(0))
            delete item;
        m_tabs = tabs;
        m_layout->addStretch();
        for (int i = 0; i < m_tabs.size(); ++i) {
            auto *button = new QToolButton(this);
            button->setObjectName(QStringLiteral("bottomNavTab"));
            button->setText(m_tabs[i].label);
            button->setAccessibleName(m_tabs[i].label);
            button->setIcon(svgIcon(iconOf(m_tabs[i].route)));
            button->setIconSize({ 22, 22 });
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            button->setCheckable(true);
            button->setAutoRaise(true);
            button->setMinimumWidth(96);
            m_group->addButton(button, i);
            connect(button, &QToolButton::clicked, this, [this, i] { openBottomNavTab(i); });
            m_buttons << button;
            m_layout->addWidget(button);
        }
        m_layout->addStretch();
    }
    m_current = currentBottomNavTab(m_tabs, path);
    const QColor accent = palette().color(QPalette::Highlight);
    for (int i = 0; i < m_buttons.size(); ++i) {
        // The group is exclusive, so unchecking its checked button has no effect; it is checking
        // the button at m_current that releases the other.
        m_buttons[i]->setChecked(i == m_current);
        QPalette p = m_buttons[i]->palette();
        p.setColor(QPalette::ButtonText, i == m_current ? accent : palette().color(QPalette::WindowText));
        m_buttons[i]->setPalette(p);
        m_buttons[i]->setIcon(svgIcon(
            iconOf(m_tabs[i].route), i == m_current ? accent : palette().color(QPalette::WindowText)));
    }
}

void BottomNav::openBottomNavTab(int index)
{
    if (index < 0 || index >= m_tabs.size() || !m_router)
        return;
    const QString route = m_tabs[index].route;
    const auto profile = ProfileState::instance().current();
    if (route == QLatin1String("/recent") && profile && versioningOff(*profile)) {
        showToast(QStringLiteral("Recent screen requires Versioning to be enabled in the Settings"));
        // The click has already checked the Recent tab, so this moves the mark back to the tab of
        // the actual route.
        refresh();
        return;
    }
    if (route == QLatin1String("/settings"))
        m_router->push(route);
    else
        m_router->go(route, uniqueScreenKey());
    refresh();
}

} // namespace halvane
