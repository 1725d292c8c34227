/*
 * Lays out a page's top bar and gives its leading button the way back. The constructor places the
 * button first and the title after it, and addAction appends to the same row. Back and close
 * differ in icon and name only: both clicks end in backOrHome.
 */
#include "shell/ui/window/page_app_bar.h"

#include "shell/ui/routing/app_router.h"
#include "shell/ui/window/svg_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace halvane {

void backOrHome()
{
    auto *router = AppRouter::instance();
    // pop() both acts and reports: go() runs only when it returned false, and without a router
    // neither is called.
    if (router && !router->pop())
        router->go(QStringLiteral("/"));
}

PageAppBar::PageAppBar(const QString &title, Leading leading, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pageAppBar"));
    setFixedHeight(56);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(8, 4, 12, 4);
    m_leading = new QToolButton(this);
    m_leading->setObjectName(QStringLiteral("pageAppBarLeading"));
    const QString name = leading == Leading::back ? QStringLiteral("Back") : QStringLiteral("Close");
    m_leading->setIcon(svgIcon(leading == Leading::back ? QStringLiteral("back") : QStringLiteral("close")));
    m_leading->setIconSize({ 22, 22 });
    m_leading->setAutoRaise(true);
    m_leading->setToolTip(name);
    m_leading->setAccessibleName(name);
    connect(m_leading, &QToolButton::clicked, this, [] { backOrHome(); });
    m_layout->addWidget(m_leading);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("pageAppBarTitle"));
    QFont font = m_title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    m_title->setFont(font);
    // The stretch gives the title all spare width, which keeps added actions at the right edge.
    m_layout->addWidget(m_title, 1);
}

void PageAppBar::addAction(QWidget *action)
{
    action->setParent(this);
    m_layout->addWidget(action);
}

} // namespace halvane
