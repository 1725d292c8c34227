// The folder cache: one entry per key whatever order they come in, the sorted view kept up to
// date page by page, and the names of every key put in.
#include "browser/listings/folder_cache.h"
#include "browser/listings/s3_folder_listing.h"
#include "s3/replies/entry_name_order.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

// Only id, name and kind are filled in, not the parent id, so the cache has to find the folder
// from the key: "d/b.txt" belongs to "d". The name may be unset independently of the key.
FileEntryPtr entry(const QString &key, const std::optional<QString> &name, bool folder = false)
{
    auto made = makeFileEntry();
    made->id = key;
    made->name = name;
    made->type = folder ? QStringLiteral("folder") : QStringLiteral("file");
    return made;
}

QStringList keysOf(const FileEntryList &entries)
{
    QStringList keys;
    for (const FileEntryPtr &e : entries)
        keys.append(e->id);
    return keys;
}

} // namespace

TEST(FolderCache, OneEntryPerKeyInAnyOrderAndEveryNameKept)
{
    FolderCache cache;
    // Out of key order (as an rclone listing comes, by name), one key twice.
    const auto first = entry(QStringLiteral("d/b.txt"), QStringLiteral("b.txt"));
    // Same key as the entry before, but another object and without a name, so the checks can tell
    // which of the two the cache holds.
    const auto newer = entry(QStringLiteral("d/b.txt"), std::nullopt);
    for (const auto &e : { entry(QStringLiteral("d/c.txt"), QStringLiteral("c.txt")), first,
             entry(QStringLiteral("d/A.txt"), QStringLiteral("A.txt")),
             entry(QStringLiteral("d/z"), QStringLiteral("z"), true), newer })
        cache.add(e);
    // Five entries went in under four keys; the repeated one replaces its predecessor instead of
    // adding to the count.
    EXPECT_EQ(cache.folderSize(QStringLiteral("d")), 4);
    EXPECT_EQ(cache.find(QStringLiteral("d"), QStringLiteral("d/b.txt")), newer);
    EXPECT_EQ(cache.find(QStringLiteral("d"), QStringLiteral("d/x.txt")), nullptr);
    // The replacement has no name: the key keeps the one it was put in with.
    EXPECT_EQ(cache.keyNames().value(QStringLiteral("d/b.txt")), QStringLiteral("b.txt"));

    // Names outlive their entries: neither removing a key nor resetting its folder forgets them,
    // and only clear() does.
    cache.remove(QStringLiteral("d"), QStringLiteral("d/c.txt"));
    EXPECT_EQ(cache.folderSize(QStringLiteral("d")), 3);
    EXPECT_EQ(cache.keyNames().value(QStringLiteral("d/c.txt")), QStringLiteral("c.txt"));
    cache.resetFolder(QStringLiteral("d"));
    EXPECT_EQ(cache.folderSize(QStringLiteral("d")), 0);
    EXPECT_EQ(cache.keyNames().value(QStringLiteral("d/A.txt")), QStringLiteral("A.txt"));
    cache.clear();
    EXPECT_TRUE(cache.keyNames().isEmpty());
}

TEST(FolderCache, SortedViewMergesEachPageAndIsACopyForTheCaller)
{
    FolderCache cache;
    FileEntryList all;
    // Three pages in key order; names interleave across pages once lower-cased and numbered.
    const QList<QStringList> pages { { QStringLiteral("F1"), QStringLiteral("F10"), QStringLiteral("a2") },
        { QStringLiteral("a10"), QStringLiteral("b"), QStringLiteral("sub") },
        { QStringLiteral("f2"), QStringLiteral("z") } };
    FileEntryList view;
    for (const QStringList &names : pages) {
        for (const QString &name : names) {
            const auto e = entry(QStringLiteral("p/") + name, name, name == QStringLiteral("sub"));
            cache.add(e);
            all.append(e);
        }
        // The view is asked for after every page, so later pages have to be merged into one that
        // already exists. Asking once at the end would not exercise that.
        view = cache.sortedEntries(QStringLiteral("p"));
        FileEntryList expected = all;
        sortFoldersFirstByName(expected);
        EXPECT_EQ(keysOf(view), keysOf(expected));
    }
    // The folder leads although its name sorts behind most of the files.
    EXPECT_EQ(keysOf(view).first(), QStringLiteral("p/sub"));
    // The caller may change the list it got; the cache must still answer with all 3 + 3 + 2 = 8
    // entries.
    view.removeFirst();
    EXPECT_EQ(cache.sortedEntries(QStringLiteral("p")).size(), 8);
    EXPECT_TRUE(cache.sortedEntries(QStringLiteral("none")).isEmpty());
}

namespace {

// The view a full sort of the newest entry per key gives.
QStringList expectedView(const QMap<QString, FileEntryPtr> &latest)
{
    FileEntryList all = latest.values();
    std::sort(all.begin(), all.end(), [](const FileEntryPtr &a, const FileEntryPtr &b) {
        if (a->isFolder() != b->isFolder())
            return a->isFolder();
        // Both names are lower-cased first, as the comparison expects. Equal names fall back to
        // the key, which makes the order total; std::sort isn't stable and could otherwise place
        // them either way. "x1" and "X1" tie by name, and "p/X1" goes first because capitals have
        // lower codes.
        const int byName = compareLowerEntryNames(a->displayName().toLower(), b->displayName().toLower());
        return byName != 0 ? byName < 0 : a->id < b->id;
    });
    return keysOf(all);
}

struct MergeCase
{
    const char *title;
    // Each page: names put in ("-name" removes it, "name/" is a folder, "=name" puts the same
    // entry in again); the view is checked after each.
    QList<QStringList> pages;
};

} // namespace

TEST(FolderCache, MergedViewEqualsAFullSortAfterEveryPage)
{
    // The last case leaves a, c, d, e after its second page, a, b, c, e after the third, b, c, e,
    // f after the fourth, and ends with a, b, c, e, f.
    const QList<MergeCase> cases {
        { "pages in name order", { { "a1", "a2", "a10" }, { "b", "B2", "c" }, { "d", "e" }, { "f" } } },
        { "a page boundary between equal names", { { "x", "x1" }, { "X1", "x01" }, { "x001", "y" } } },
        { "out of order inside and across pages",
            { { "m", "c", "q" }, { "a", "z", "n" }, { "b" }, { "zz", "aa" } } },
        { "a key again on a later page", { { "a", "b", "c" }, { "b", "d" }, { "a", "e" }, { "c" } } },
        { "a key twice on one page", { { "a", "b", "a" }, { "c", "c", "c" }, { "b" } } },
        { "folders on later pages go first", { { "a", "b" }, { "c", "sub/" }, { "d", "zsub/", "asub/" } } },
        { "removed, put in again, the same entry again",
            { { "a", "b", "c", "d" }, { "-b", "e" }, { "b", "=c", "-d" }, { "=a", "-a", "f" }, { "a" } } },
    };
    for (const MergeCase &test : cases) {
        SCOPED_TRACE(test.title);
        FolderCache cache;
        QMap<QString, FileEntryPtr> latest;
        for (const QStringList &page : test.pages) {
            // The name is taken by value because its markers are stripped below. The leading sign
            // goes first, then the folder slash, so "sub/" ends up as key "p/sub" with name "sub".
            for (QString name : page) {
                const bool removing = name.startsWith(QLatin1Char('-'));
                const bool again = name.startsWith(QLatin1Char('='));
                if (removing || again)
                    name = name.mid(1);
                const bool folder = name.endsWith(QLatin1Char('/'));
                if (folder)
                    name.chop(1);
                const QString key = QStringLiteral("p/") + name;
                if (removing) {
                    cache.remove(QStringLiteral("p"), key);
                    latest.remove(key);
                } else if (again) {
                    // Puts in the very object already held, so the cache must neither duplicate it
                    // nor lose it from the view.
                    cache.add(latest.value(key));
                } else {
                    // Inserting under an existing key replaces the value, so the map holds the
                    // newest entry per key, just as the cache should.
                    latest.insert(key, entry(key, name, folder));
                    cache.add(latest.value(key));
                }
            }
            EXPECT_EQ(keysOf(cache.sortedEntries(QStringLiteral("p"))), expectedView(latest));
            EXPECT_EQ(cache.folderSize(QStringLiteral("p")), latest.size());
            // Compares pointers: lookup must return the newest object itself, not an equal older
            // one.
            for (const FileEntryPtr &e : std::as_const(latest))
                EXPECT_EQ(cache.find(QStringLiteral("p"), e->id), e);
        }
    }
}
