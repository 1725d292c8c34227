/*
 * Runs the cleanup helpers on real temporary folders and checks the texts they report. The folder
 * tests each build their own cache with links out of it, then measure or clear it and look at what
 * is left on both sides. The thumbnail test passes in a fake remote deletion and counts its calls,
 * so it sees both the file on disk and whether the bucket was asked. The size and notice tests
 * only compare returned texts.
 */
#include "settings/cleanup_jobs.h"

#include "core/util/await_future.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// A cache folder with nested files and links out of it: to a folder and to a file that both
// hold data the cache does not own.
struct CacheWithLinks
{
    QString cache = makeTempDir(QStringLiteral("cache"));
    QString outside = makeTempDir(QStringLiteral("outside"));

    CacheWithLinks()
    {
        // The three sizes add up to 2007 and differ, so a wrong total tells which file was left
        // out: 1507 without the nested one, 2000 without the hidden one.
        writeFile(cache + QStringLiteral("/a.jpg"), QByteArray(1500, 'a'));
        writeFile(cache + QStringLiteral("/sub/deeper/b.jpg"), QByteArray(500, 'b'));
        writeFile(cache + QStringLiteral("/.hidden"), QByteArray(7, 'h'));
        writeFile(outside + QStringLiteral("/precious.bin"), QByteArray(100000, 'p'));
        // ASSERT_ macros need a function that returns void, which a constructor is not, so a link
        // that cannot be made is recorded and the test goes on.
        EXPECT_TRUE(QFile::link(outside, cache + QStringLiteral("/dir-link")));
        EXPECT_TRUE(
            QFile::link(outside + QStringLiteral("/precious.bin"), cache + QStringLiteral("/sub/file-link")));
    }
};

} // namespace

TEST(CacheFolders, SizeCountsOnlyTheFilesInsideAndNeverFollowsLinks)
{
    CacheWithLinks dirs;
    EXPECT_EQ(directorySize(dirs.cache), 1500 + 500 + 7);
    EXPECT_EQ(directorySize(dirs.cache + QStringLiteral("/missing")), 0);
    EXPECT_EQ(directorySize(dirs.cache + QStringLiteral("/dir-link")), 0);
}

TEST(CacheFolders, ClearingEmptiesTheFolderAndLeavesWhatLinksPointTo)
{
    CacheWithLinks dirs;
    clearDirectoryContents(dirs.cache);
    EXPECT_TRUE(QDir(dirs.cache).exists());
    // Hidden and System make the listing include dot files and dangling links, which entryList
    // leaves out by default.
    EXPECT_TRUE(QDir(dirs.cache)
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                    .isEmpty());
    EXPECT_EQ(directorySize(dirs.cache), 0);
    EXPECT_EQ(readFile(dirs.outside + QStringLiteral("/precious.bin")).size(), 100000);
    // A missing folder is nothing to clear.
    clearDirectoryContents(dirs.cache + QStringLiteral("/missing"));
}

TEST(ByteSizeText, ReadsInDecimalUnits)
{
    // Units step by 1000 and exact multiples get no decimals. 999999 is below 1000000, so it stays
    // in KB, and its 999.999 is rounded to 1000.00.
    const std::pair<qint64, const char *> cases[] = {
        { 0, "0 B" },
        { 999, "999 B" },
        { 1000, "1 KB" },
        { 10000, "10 KB" },
        { 1536, "1.54 KB" },
        { 999999, "1000.00 KB" },
        { 1000000, "1 MB" },
        { 2500000000LL, "2.50 GB" },
        { 3000000000000000LL, "3 PB" },
        { -10000, "- 10 KB" },
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(decimalByteSizeText(bytes), QString::fromLatin1(text)) << bytes;
}

TEST(CleanupNotices, NameTheCount)
{
    EXPECT_EQ(multipartCleanupNotice(0), QStringLiteral("No pending multipart uploads"));
    EXPECT_EQ(multipartCleanupNotice(3), QStringLiteral("Cleaned up 3 multipart upload(s)."));
    EXPECT_EQ(versionCleanupNotice(0), QStringLiteral("No versions to delete"));
    EXPECT_EQ(versionCleanupNotice(1200), QStringLiteral("Deleted 1200 versions."));
}

TEST(EntryThumbnail, TheLocalCopyGoesWhateverTheBucketSays)
{
    const QString dir = makeTempDir(QStringLiteral("thumbs"));
    const QString thumb = dir + QStringLiteral("/entry.jpg");
    int asked = 0;
    const auto remote = [&](bool fails) {
        // fails is copied because the parameter is gone by the time the callable runs, while asked
        // has to be the test's own counter.
        return [&asked, fails]() -> QFuture<void> {
            ++asked;
            if (fails)
                return QtFuture::makeExceptionalFuture(
                    std::make_exception_ptr(std::runtime_error("Access Denied")));
            return QtFuture::makeReadyFuture();
        };
    };
    const ThumbnailCacheNotice none = awaitFuture(deleteEntryThumbnailCache(thumb, remote(false)));
    EXPECT_EQ(none.text, QStringLiteral("No thumbnail cache to delete."));
    EXPECT_EQ(asked, 0);

    const struct
    {
        bool fails;
        const char *text;
    } cases[]
        = { { false, "Thumbnail cache deleted" }, { true, "Thumbnail cache delete failed. Access Denied" } };
    for (const auto &c : cases) {
        // Written again each pass, since the pass before deleted it.
        writeFile(thumb, "jpeg");
        const ThumbnailCacheNotice notice = awaitFuture(deleteEntryThumbnailCache(thumb, remote(c.fails)));
        EXPECT_EQ(notice.text, QString::fromLatin1(c.text));
        EXPECT_EQ(notice.error, c.fails);
        EXPECT_FALSE(QFile::exists(thumb)) << c.text;
    }
    EXPECT_EQ(asked, 2);
}
