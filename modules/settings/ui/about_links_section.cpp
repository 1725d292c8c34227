/*
 * Builds the About page's link rows and decides what a click does. aboutPageLinks() describes the
 * rows as data, the widget's constructor turns them into flat buttons, and each button hands its
 * item to openAboutLink(). There an item either runs its own callback or has its address launched.
 * The widget keeps no fields of its own after construction.
 */
#include "settings/ui/about_links_section.h"

#include "core/update/app_version.h"
#include "shell/ui/feedback/launch_url.h"
#include "shell/ui/window/footers.h"
#include "shell/ui/window/svg_icon.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace halvane {

namespace {

const QString kWebsite = QStringLiteral("https://halvane.app");
// Shared by the Support and Bug report rows, so changing it moves both.
const QString kSupport = QStringLiteral("https://halvane.app/support");

AboutLinkItem linkTo(const QString &label, const QString &target, const QString &icon)
{
    return AboutLinkItem { .label = label, .action = target, .onTap = {}, .icon = icon };
}

} // namespace

QList<AboutLinkItem> aboutPageLinks(std::function<void(const QString &)> openRoute)
{
    return {
        linkTo(QStringLiteral("Website"), kWebsite, QStringLiteral("link")),
        AboutLinkItem { .label = QStringLiteral("Rate us"),
            .action = {},
            .onTap = &openStoreReview,
            .icon = QStringLiteral("share") },
        linkTo(QStringLiteral("Support"), kSupport, QStringLiteral("info")),
        linkTo(QStringLiteral("Roadmap"), QStringLiteral("https://halvane.app/roadmap"),
            QStringLiteral("recent")),
        linkTo(QStringLiteral("Bug report"), kSupport, QStringLiteral("error")),
        linkTo(QStringLiteral("Feedback"), QStringLiteral("https://halvane.app/feedback"),
            QStringLiteral("account")),
        linkTo(QStringLiteral("Changelog"), QStringLiteral("https://halvane.app/changelog"),
            QStringLiteral("refresh")),
        AboutLinkItem { .label = QStringLiteral("Logs"),
            .action = {},
            .onTap =
                [openRoute] {
                    // An empty openRoute leaves the Logs row visible but inert; calling an empty
                    // std::function would throw.
                    if (openRoute)
                        openRoute(QStringLiteral("/logs"));
                },
            .icon = QStringLiteral("files") },
    };
}

void openAboutLink(const AboutLinkItem &item)
{
    // The callback wins over an address. Rate us and Logs have only a callback, the others only an
    // address, and an item with neither does nothing.
    if (item.onTap) {
        item.onTap();
        return;
    }
    if (item.action)
        launchUrlSafely(*item.action);
}

void openStoreReview() { }

AboutLinksSection::AboutLinksSection(std::function<void(const QString &)> openRoute, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("aboutLinksSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *links = new QWidget(this);
    links->setMaximumWidth(420);
    auto *list = new QVBoxLayout(links);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(2);
    for (const AboutLinkItem &item : aboutPageLinks(std::move(openRoute))) {
        auto *row
            = new QPushButton(svgIcon(item.icon.value_or(QString())), item.label.value_or(QString()), links);
        row->setFlat(true);
        row->setIconSize(QSize(20, 20));
        row->setCursor(Qt::PointingHandCursor);
        row->setStyleSheet(QStringLiteral("text-align: left; padding: 8px 12px;"));
        // The item is captured by copy because the list being looped over is gone once the loop
        // ends.
        connect(row, &QPushButton::clicked, row, [item] { openAboutLink(item); });
        list->addWidget(row);
    }
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    // Stretches of 1, 3 and 1 give the links three fifths of the width until the 420 cap: about
    // 300 of 500 pixels, but 420 of 1000.
    centred->addWidget(links, 3);
    centred->addStretch(1);
    column->addLayout(centred);
    column->addSpacing(16);
    column->addWidget(new VersionLinksFooter(appVersion(), appBuildNumber(), this));
}

} // namespace halvane
