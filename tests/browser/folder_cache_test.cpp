// The folder cache: one entry per key whatever order they come in, the sorted view kept up to
// date page by page, and the names of every key put in.
#include "browser/listings/folder_cache.h"
#include "browser/listings/s3_folder_listing.h"

#include <gtest/gtest.h>

using namespace halvane;

namespace {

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
    const auto newer = entry(QStringLiteral("d/b.txt"), std::nullopt);
    for (const auto &e : { entry(QStringLiteral("d/c.txt"), QStringLiteral("c.txt")), first,
             entry(QStringLiteral("d/A.txt"), QStringLiteral("A.txt")),
             entry(QStringLiteral("d/z"), QStringLiteral("z"), true), newer })
        cache.add(e);
    EXPECT_EQ(cache.folderSize(QStringLiteral("d")), 4);
    EXPECT_EQ(cache.find(QStringLiteral("d"), QStringLiteral("d/b.txt")), newer);
    EXPECT_EQ(cache.find(QStringLiteral("d"), QStringLiteral("d/x.txt")), nullptr);
    // The replacement has no name: the key keeps the one it was put in with.
    EXPECT_EQ(cache.keyNames().value(QStringLiteral("d/b.txt")), QStringLiteral("b.txt"));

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
        view = cache.sortedEntries(QStringLiteral("p"));
        FileEntryList expected = all;
        sortFoldersFirstByName(expected);
        EXPECT_EQ(keysOf(view), keysOf(expected));
    }
    EXPECT_EQ(keysOf(view).first(), QStringLiteral("p/sub"));
    view.removeFirst();
    EXPECT_EQ(cache.sortedEntries(QStringLiteral("p")).size(), 8);
    EXPECT_TRUE(cache.sortedEntries(QStringLiteral("none")).isEmpty());
}
