/*
 * Shows the links model of the sharing services as one of four bodies: an error, a busy bar, an
 * empty-list message or a scrolling column of tiles. The page keeps no copy of the links; the
 * model's changed signal makes rebuild throw the old body away and build a new one. The stack
 * therefore holds exactly one widget after each rebuild, which is what bodyWidget returns.
 */
#include "sharing/ui/share_links_page.h"

#include "sharing/share_controllers.h"
#include "sharing/sharing_services.h"
#include "sharing/ui/hosted_share_link_tile.h"
#include "shell/ui/pages/empty_state_message.h"
#include "shell/ui/window/page_app_bar.h"
#include "shell/ui/window/svg_icon.h"

#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace halvane {

ShareLinksPage::ShareLinksPage(SharingServices &services, bool load, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PageAppBar(QStringLiteral("Share links"), PageAppBar::Leading::back, this));
    m_body = new QStackedWidget(this);
    layout->addWidget(m_body, 1);
    // Connected and drawn before the load starts, so that a change the model reports during the
    // load already reaches the page.
    connect(m_services.links(), &ShareLinksModel::changed, this, &ShareLinksPage::rebuild);
    rebuild();
    if (load) {
        m_services.links()->loadShareLinks();
        m_services.scheduleShareKeyRewrap();
    }
}

QWidget *ShareLinksPage::bodyWidget() const
{
    return m_body->currentWidget();
}

void ShareLinksPage::rebuild()
{
    while (m_body->count() > 0) {
        QWidget *old = m_body->widget(0);
        m_body->removeWidget(old);
        // removeWidget leaves the widget alive as a child of the stack. deleteLater postpones its
        // end until control is back in the event loop, which matters when the change came from a
        // button inside the old body.
        old->deleteLater();
    }
    auto *model = m_services.links();
    QWidget *shown = nullptr;
    // An error wins over loading, and loading over an empty list, so "No share links" appears only
    // when neither of the others holds.
    if (model->error()) {
        EmptyStateOptions options;
        options.title = QStringLiteral("Something went wrong");
        options.message = *model->error();
        options.icon = svgIcon(QStringLiteral("error"));
        shown = new EmptyStateMessage(options);
    } else if (model->loading()) {
        auto *holder = new QWidget;
        auto *column = new QVBoxLayout(holder);
        auto *spinner = new QProgressBar(holder);
        // An equal minimum and maximum makes the bar show motion instead of a percentage.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedWidth(160);
        spinner->setAccessibleName(QStringLiteral("Loading"));
        column->addStretch();
        column->addWidget(spinner, 0, Qt::AlignCenter);
        column->addStretch();
        shown = holder;
    } else if (model->links().isEmpty()) {
        EmptyStateOptions options;
        options.title = QStringLiteral("No share links");
        options.message = QStringLiteral("Use context menu on file or folder");
        options.icon = svgIcon(QStringLiteral("link"));
        shown = new EmptyStateMessage(options);
    } else {
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        auto *list = new QWidget;
        auto *column = new QVBoxLayout(list);
        for (const auto &link : model->links())
            column->addWidget(new HostedShareLinkTile(m_services, link, list));
        // The scroll area stretches the list to its own height; this takes up the spare room, so a
        // few tiles stay at the top.
        column->addStretch();
        scroll->setWidget(list);
        shown = scroll;
    }
    m_body->addWidget(shown);
    m_body->setCurrentWidget(shown);
}

} // namespace halvane
