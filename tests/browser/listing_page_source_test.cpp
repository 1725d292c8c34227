/*
 * Checks what a listing page source holds right after construction: texts, sort order, icon,
 * permitted actions and the groups its kind belongs to. A table pairs one object of each tested
 * class with its expected values, and a single loop reads them through the shared base type. A
 * second test asks fresh objects which groups they fall in. No listing is loaded, so the folder
 * arguments can be null.
 */
#include "browser/listing_page_source.h"

#include <gtest/gtest.h>

#include <memory>

using namespace halvane;

TEST(ListingPageSources, EachKindHasItsTextsSortAndActions)
{
    using A = DriveContextAction;
    // Rows are filled by position, so the order of these fields must match the rows below, and
    // swapping the two neighbouring empty-page texts would still compile.
    struct Case
    {
        std::shared_ptr<ListingPageSource> source;
        ListingKind kind;
        const char *title;
        const char *emptyText;
        const char *emptyTitle;
        EntrySortColumn column;
        EntrySortDirection direction;
    };
    // Trash and recent are the two rows with U and desc, newest first; the other nine sort by
    // name, ascending.
    const auto S = EntrySortColumn::name;
    const auto U = EntrySortColumn::updatedAt;
    const auto asc = EntrySortDirection::asc;
    const auto desc = EntrySortDirection::desc;
    const Case cases[] = {
        { std::make_shared<RootPageSource>(), ListingKind::root, "Files",
            "Drag&drop or use + to add files here", "It's pretty empty !", S, asc },
        { std::make_shared<FolderPageSource>(nullptr), ListingKind::folder, "Files",
            "Drag&drop or use + to add files here", "This folder is empty", S, asc },
        { std::make_shared<OfflinePageSource>(), ListingKind::offline, "Offline",
            "Save a file or folder for offline use from its menu.", "You have no offline files or folders", S,
            asc },
        { std::make_shared<OfflineFolderPageSource>(nullptr, "Docs"), ListingKind::offlineFolder, "Docs", "",
            "This offline folder is empty.", S, asc },
        { std::make_shared<TrashPageSource>(), ListingKind::trash, "Trash",
            "There are no files or folders in your trash currently.", "Trash is empty", U, desc },
        { std::make_shared<RecentPageSource>(), ListingKind::recent, "Recent",
            "There are no files or folders uploaded currently.", "No recent entries", U, desc },
        { std::make_shared<SearchPageSource>(), ListingKind::search, "Search results",
            "Try another search with different query or file type or try rebuilding the search index",
            "No matches found.", S, asc },
        { std::make_shared<SharedLinkPageSource>("D", "K"), ListingKind::sharedLink, "Files", "",
            "Missing shared files", S, asc },
        { std::make_shared<SharedLinkFolderPageSource>("D", "K", nullptr), ListingKind::sharedLinkFolder,
            "Files", "", "This folder is empty", S, asc },
        { std::make_shared<ShareIdPageSource>("I", "K"), ListingKind::shareId, "Files", "",
            "Missing shared files", S, asc },
        { std::make_shared<ShareIdFolderPageSource>("I", "K", nullptr), ListingKind::shareIdFolder, "Files",
            "", "This folder is empty", S, asc },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(c.source->kind(), c.kind);
        EXPECT_EQ(c.source->title, QString::fromUtf8(c.title));
        EXPECT_EQ(c.source->emptyText, QString::fromUtf8(c.emptyText));
        EXPECT_EQ(c.source->emptyTitle, QString::fromUtf8(c.emptyTitle));
        EXPECT_EQ(c.source->sortColumn, c.column);
        EXPECT_EQ(c.source->sortDirection, c.direction);
        EXPECT_TRUE(c.source->visibleEntries.isEmpty());
        EXPECT_TRUE(c.source->queryParameters.isEmpty());
        // A page has either a glyph or an icon asset. Trash and search have the glyph and an unset
        // or empty asset, which value_or makes equal; the other kinds have the folder asset and no
        // glyph.
        const bool glyph = c.kind == ListingKind::trash || c.kind == ListingKind::search;
        EXPECT_EQ(c.source->icon.has_value(), glyph);
        EXPECT_EQ(c.source->iconAsset.value_or(""), glyph ? "" : "folder-file-custom.svg");
        // The inner parentheses keep the commas of the braced list from splitting the macro's
        // arguments. List equality also compares order.
        if (c.kind == ListingKind::trash)
            EXPECT_EQ(c.source->allowedActions,
                (QList<A> {
                    A::restoreVersion, A::deleteForever, A::deleteVersionsForever, A::showVersions }));
        else
            EXPECT_EQ(c.source->allowedActions, defaultAllowedActions());
    }
    // The loop compares the pages with this same function, so a changed default list would pass
    // there. Spelling it out here catches that.
    EXPECT_EQ(defaultAllowedActions(),
        (QList<A> { A::open, A::preview, A::previewAsText, A::playMultiple, A::shareableLink,
            A::toggleOffline, A::rename, A::move, A::download, A::downloadZip, A::showVersions, A::delete_,
            A::showInfo }));
}

TEST(ListingPageSources, GroupsOfKinds)
{
    EXPECT_TRUE(RootPageSource().isFolderLike());
    EXPECT_TRUE(ShareIdFolderPageSource("I", "K", nullptr).isFolderLike());
    EXPECT_TRUE(TrashPageSource().isCollection());
    EXPECT_TRUE(SearchPageSource().isCollection());
    EXPECT_TRUE(OfflineFolderPageSource(nullptr).isOffline());
    // The false cases separate look-alikes: a plain folder page is no offline page, and a shared
    // link folder is share data without being a share id.
    EXPECT_FALSE(FolderPageSource(nullptr).isOffline());
    EXPECT_TRUE(SharedLinkFolderPageSource("D", "K", nullptr).isShareData());
    EXPECT_FALSE(SharedLinkFolderPageSource("D", "K", nullptr).isShareId());
    EXPECT_TRUE(ShareIdPageSource("I", "K").isShareId());
}
