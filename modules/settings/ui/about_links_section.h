#pragma once

#include "core/resources/about_link_item.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace halvane {

// The About page's links in order: Website, Rate us, Support, Roadmap, Bug report, Feedback,
// Changelog, Logs. "Logs" opens its route through `openRoute`.
QList<AboutLinkItem> aboutPageLinks(std::function<void(const QString &)> openRoute);
// A link with an action runs it; otherwise its target is opened with the shell's safe launcher.
void openAboutLink(const AboutLinkItem &item);
// The store's review page. This desktop has no application store to ask, so nothing happens and
// no error is shown.
void openStoreReview();

// The About page's about-and-support part: one action row per link, then the version footer.
class AboutLinksSection : public QWidget
{
    Q_OBJECT
public:
    explicit AboutLinksSection(std::function<void(const QString &)> openRoute, QWidget *parent = nullptr);
};

} // namespace halvane
