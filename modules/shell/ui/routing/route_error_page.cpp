/*
 * Shows the reason for a failed navigation with a button that leads back to the root location.
 */
#include "shell/ui/routing/route_error_page.h"

#include "shell/ui/routing/app_router.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace halvane {

RouteErrorPage::RouteErrorPage(const QString &reason, QWidget *parent)
    : QWidget(parent)
    , m_reason(reason)
{
    setObjectName(QStringLiteral("routeErrorPage"));
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(reason, this);
    text->setObjectName(QStringLiteral("routeErrorReason"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    // Lets the user select and copy the reason.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *home = new QPushButton(QStringLiteral("Go to Files"), this);
    home->setObjectName(QStringLiteral("routeErrorHome"));
    // The router is looked up at click time, and without one the click does nothing. The go also
    // discards this page, whose deletion waits until the handler has returned.
    connect(home, &QPushButton::clicked, this, [] {
        if (auto *router = AppRouter::instance())
            router->go(QStringLiteral("/"));
    });
    layout->addStretch();
    layout->addWidget(text);
    layout->addWidget(home, 0, Qt::AlignHCenter);
    layout->addStretch();
}

} // namespace halvane
