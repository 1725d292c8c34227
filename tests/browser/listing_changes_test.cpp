// Entries changed from elsewhere reach the folder cache and the open page: received additions,
// and removals with what they announce.
#include "browser/browser_controller.h"
#include "browser/listings/listing_changes.h"
#include "browser/operations/storage_operations.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

// The name is what follows the last slash, so docs/a.txt is named a.txt and a key without a slash
// is its own name.
FileEntryPtr entryOf(const QString &key, bool folder = false)
{
    auto entry = makeFileEntry();
    entry->id = key;
    entry->name = key.section(u'/', -1);
    entry->filePath = key;
    entry->type = folder ? QStringLiteral("folder") : QStringLiteral("file");
    return entry;
}

QStringList keys(const ListingPageSource &page)
{
    QStringList found;
    for (const FileEntryPtr &entry : page.visibleEntries)
        found.append(entry->id);
    return found;
}

// The browser is built from a pointer to operations and a callback that reads profile through
// this, so both members must stay declared before it: members are built in declaration order and
// destroyed in reverse.
struct ListingChangesTest : ::testing::Test
{
    StorageOperations operations;
    StorageProfile profile { QStringLiteral("bucket"), QStringLiteral("k"), QStringLiteral("s"),
        QStringLiteral("http://127.0.0.1:9") };
    BrowserController browser { BrowserServices {
        &operations, nullptr, nullptr, {}, [] { return true; }, [this] { return profile; } } };
    EntryNameDecoder plain;
};

TEST_F(ListingChangesTest, ReceivedEntriesReachTheCachedFolderAndThePagesThatShowIt)
{
    // The root and docs both have to be cached folders here: the first is where docs and new are
    // looked up later, the second is where the page's files come from.
    browser.folderCache().resetFolder(QString());
    browser.folderCache().resetFolder(QStringLiteral("docs"));
    const FileEntryPtr docs = entryOf(QStringLiteral("docs"), true);
    // The etag marks this record. An insertion that put a fresh docs folder in its place would
    // lose the value.
    docs->etag = QStringLiteral("kept");
    browser.folderCache().add(docs);
    browser.folderCache().add(entryOf(QStringLiteral("docs/b.txt")));
    auto page = std::make_shared<FolderPageSource>(docs);
    browser.setActiveListing(page);
    // The spy starts after the page is set, so it counts only what the insertion signals.
    QSignalSpy changed(&browser, &BrowserController::changed);

    insertReplicatedEntry(browser, {}, entryOf(QStringLiteral("docs/a.txt")), &plain);
    EXPECT_EQ(keys(*page), (QStringList { QStringLiteral("docs/a.txt"), QStringLiteral("docs/b.txt") }));
    // The folder already cached keeps its own record.
    EXPECT_EQ(browser.folderCache().find(QString(), QStringLiteral("docs"))->etag, QStringLiteral("kept"));
    EXPECT_EQ(changed.count(), 1);

    // A folder of a new path appears in the cached root, and the recent page takes files only.
    auto recent = std::make_shared<RecentPageSource>();
    // This page is handed to the call directly, while the docs page stays the active listing.
    recent->visibleEntries = { entryOf(QStringLiteral("old.txt")) };
    insertReplicatedEntry(browser, recent, entryOf(QStringLiteral("new/deep/c.txt")), &plain);
    EXPECT_TRUE(browser.folderCache().find(QString(), QStringLiteral("new")));
    EXPECT_EQ(keys(*recent), (QStringList { QStringLiteral("new/deep/c.txt"), QStringLiteral("old.txt") }));
    // A folder leaves the recent page at its two files.
    insertReplicatedEntry(browser, recent, entryOf(QStringLiteral("made"), true), &plain);
    EXPECT_EQ(recent->visibleEntries.size(), 2);
}

TEST_F(ListingChangesTest, InCachedModeThePageTakesTheEntryInListingOrder)
{
    browser.setIndexMode(true);
    auto root = std::make_shared<RootPageSource>();
    // The page starts in listing order, folders before files. c.txt then has to land between b.txt
    // and d.txt, and folder a before folder z.
    root->visibleEntries = { entryOf(QStringLiteral("z"), true), entryOf(QStringLiteral("b.txt")),
        entryOf(QStringLiteral("d.txt")) };
    insertReplicatedEntry(browser, root, entryOf(QStringLiteral("c.txt")), &plain);
    insertReplicatedEntry(browser, root, entryOf(QStringLiteral("a"), true), &plain);
    EXPECT_EQ(keys(*root),
        (QStringList { QStringLiteral("a"), QStringLiteral("z"), QStringLiteral("b.txt"),
            QStringLiteral("c.txt"), QStringLiteral("d.txt") }));
}

TEST_F(ListingChangesTest, RemovalsAnnounceAndRunSyncTasksOnlyWhenAsked)
{
    browser.folderCache().resetFolder(QStringLiteral("docs"));
    // Two files share the parent docs and the third entry is a folder, so three removed entries
    // touch two folders.
    const FileEntryList gone { entryOf(QStringLiteral("docs/a.txt")), entryOf(QStringLiteral("docs/b.txt")),
        entryOf(QStringLiteral("pics"), true) };
    for (const FileEntryPtr &entry : gone)
        browser.folderCache().add(entry);
    auto search = std::make_shared<SearchPageSource>();
    search->visibleEntries = gone;
    // c.txt is not among the removed entries and shows that the page loses only those.
    search->visibleEntries.append(entryOf(QStringLiteral("docs/c.txt")));
    QSignalSpy announced(&browser, &BrowserController::entriesRemoved);
    QSignalSpy syncs(&browser, &BrowserController::syncTasksAffected);

    removeEntriesFromListing(browser, search, gone);
    EXPECT_EQ(keys(*search), QStringList { QStringLiteral("docs/c.txt") });
    EXPECT_FALSE(browser.folderCache().find(QStringLiteral("docs"), QStringLiteral("docs/a.txt")));
    ASSERT_EQ(announced.count(), 1);
    // The three entries travel in one signal, not one signal each.
    EXPECT_EQ(announced.at(0).at(0).value<FileEntryList>().size(), 3);
    // One run per folder left: the files' parent once, the folder itself.
    QStringList folders;
    // Repeats are kept in the list, so a second run for docs would show up as an extra element.
    // Sorting makes the order of the signals irrelevant.
    for (const QList<QVariant> &call : syncs)
        folders.append(*call.at(0).value<FileEntryPtr>()->filePath);
    folders.sort();
    EXPECT_EQ(folders, (QStringList { QStringLiteral("docs"), QStringLiteral("pics") }));

    // With both options off the page still loses the entry, but the signal counts stay at 1 and 2
    // from the first removal.
    removeEntriesFromListing(browser, search, { entryOf(QStringLiteral("docs/c.txt")) },
        { .runAffectedSyncTasks = false, .sendRemovalNotice = false });
    EXPECT_TRUE(search->visibleEntries.isEmpty());
    EXPECT_EQ(announced.count(), 1);
    EXPECT_EQ(syncs.count(), 2);
}

} // namespace
