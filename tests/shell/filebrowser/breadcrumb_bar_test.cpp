/*
 * Checks how a breadcrumb bar fits its crumbs into a width, which widgets take keyboard focus, and
 * which crumbs a folder page yields. A bar gets its crumbs and a tap callback when built,
 * relayout() decides what fits, and shownLabels() and crumbButtons() expose the result. Pressing
 * the ellipsis switches the bar to an expanded state that later layouts keep.
 */
#include "browser/entries/entry_completion.h"
#include "browser/listing_page_source.h"
#include "profiles/profile_state.h"
#include "shell/filebrowser/ui/breadcrumb_bar.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

namespace halvane {
namespace {

TEST(BreadcrumbBar, TenCrumbsCollapseUntilTheEllipsisIsPressed)
{
    QList<BreadcrumbEntry> crumbs;
    for (int i = 0; i < 10; ++i)
        crumbs.append({ QStringLiteral("k%1/").arg(i), QStringLiteral("folder%1").arg(i) });
    QList<QString> tapped;
    BreadcrumbBar bar(crumbs, [&](const BreadcrumbEntry &crumb, bool) { tapped.append(crumb.key); }, {});
    bar.resize(420, 40);
    bar.show();
    bar.relayout(420);
    const QStringList shown = bar.shownLabels();
    // First crumb, ellipsis and last crumb are the least a collapsed bar shows, and at(1) below
    // relies on them.
    ASSERT_GE(shown.size(), 3);
    EXPECT_EQ(shown.first(), "folder0");
    EXPECT_EQ(shown.at(1), QStringLiteral("\u2026"));
    EXPECT_EQ(shown.last(), "folder9");
    // Ten crumbs plus the ellipsis would make 11 labels, so fewer means that some crumbs are
    // really hidden.
    EXPECT_LT(shown.size(), 11);
    // The last crumb is not a link; the others are.
    bar.crumbButtons().last()->click();
    EXPECT_TRUE(tapped.isEmpty());
    bar.crumbButtons().first()->click();
    EXPECT_EQ(tapped, QList<QString> { "k0/" });

    ASSERT_TRUE(bar.ellipsisButton());
    bar.ellipsisButton()->click();
    EXPECT_TRUE(bar.expanded());
    EXPECT_EQ(bar.shownLabels().size(), 10);
    // A much narrower layout must not collapse the bar again once the user has expanded it.
    bar.relayout(100);
    EXPECT_EQ(bar.shownLabels().size(), 10);
}

TEST(BreadcrumbBar, TabStopsOnlyOnTheCrumbs)
{
    BreadcrumbBar bar(
        { { QString(), QStringLiteral("Files") }, { QStringLiteral("a/"), QStringLiteral("a") } },
        [](const BreadcrumbEntry &, bool) {}, {});
    bar.resize(420, 40);
    bar.show();
    bar.relayout(420);
    // The search is recursive, so helper widgets inside the bar are covered too; one that took Tab
    // focus would add an empty stop between the crumbs.
    for (QWidget *widget : bar.findChildren<QWidget *>())
        if (widget->focusPolicy() & Qt::TabFocus)
            EXPECT_TRUE(qobject_cast<QAbstractButton *>(widget)) << widget->metaObject()->className();
}

TEST(BreadcrumbBar, CrumbsOfAFolderPage)
{
    const StorageProfile profile(QStringLiteral("bucket"), QStringLiteral("key"), QStringLiteral("secret"),
        QStringLiteral("http://127.0.0.1:1"));
    ProfileState::instance().setProfilesAndCurrent({ profile }, profile);
    FolderPageSource page(newFileEntry(QStringLiteral("a/b/c/"), QStringLiteral("a/b/c/"), true));
    const auto crumbs = breadcrumbsFor(page);
    // "a/b/c/" gives three crumbs, and the root crumb with the empty key comes first.
    ASSERT_EQ(crumbs.size(), 4);
    EXPECT_EQ(crumbs.at(0).key, "");
    EXPECT_EQ(crumbs.at(0).label, page.title);
    EXPECT_EQ(crumbs.at(1).label, "a");
    EXPECT_EQ(crumbs.at(2).label, "b");
    EXPECT_EQ(crumbs.at(3).label, "c");
    BreadcrumbBar three(QList<BreadcrumbEntry>(crumbs.begin(), crumbs.begin() + 3), {}, {});
    // Even at width 1 three crumbs stay whole, without an ellipsis.
    three.relayout(1);
    EXPECT_EQ(three.shownLabels().size(), 3);
    // ProfileState is shared by the whole process, so the profile is taken out again before other
    // tests run.
    ProfileState::instance().setProfilesAndCurrent({}, std::nullopt);
}

} // namespace
} // namespace halvane
