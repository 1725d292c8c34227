// The loader's steps over services written here: the cache first, the stored thumbnail next,
// generation through the queue only when the bucket has none, the offline copy on offline pages,
// failures shown once and tried again after a refresh. The media services against s3rver are in
// tests/media/ui/listing_thumbnails_test.cpp.
#include "browser/entries/entry_cache_id.h"
#include "browser/entries/entry_completion.h"
#include "shell/filebrowser/entry_thumbnail_loader.h"
#include "shell/filebrowser/listing_thumbnail_services.h"
#include "shell/filebrowser/thumbnail_task_queue.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace halvane {
namespace {

// Makes a plain PNG of a chosen size. The tests give each source its own size and recognise by it
// where a picture came from.
QByteArray pngOf(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Replaces the loader's services with functions over two hashes, one for the cache and one for the
// bucket. Tests fill the hashes, ask through settle(), and then read the counters to see which
// steps ran.
class EntryThumbnailLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        services.cacheKey
            = [](const StorageProfile &, const FileEntry &entry) { return QStringLiteral("k:") + entry.id; };
        services.cachedPicture
            = [this](const StorageProfile &, const FileEntry &entry) -> std::optional<ThumbnailPicture> {
            ++cacheReads;
            // An empty result means a miss, not an error, and lets the loader go on to the bucket.
            if (!cached.contains(entry.id))
                return std::nullopt;
            return ThumbnailPicture { std::nullopt, cached.value(entry.id) };
        };
        services.fetchStored
            = [this](const StorageProfile &, const FileEntry &entry) -> std::optional<ThumbnailPicture> {
            ++fetches;
            // An id containing "broken" makes the request fail. That differs from the empty result
            // below, which says that the bucket has no thumbnail and leads to a generation.
            if (entry.id.contains(QStringLiteral("broken")))
                throw std::runtime_error("Error status code: 500");
            if (!stored.contains(entry.id))
                return std::nullopt;
            return ThumbnailPicture { std::nullopt, stored.value(entry.id) };
        };
        services.generate = [this](const StorageProfile &, const FileEntry &,
                                const std::optional<QString> &local, bool upload) {
            ++generations;
            // No local file is recorded as an empty path, so a test can check for it with
            // isEmpty().
            lastLocalPath = local.value_or(QString());
            lastUpload = upload;
            // The size is fixed whatever the source, so 224 by 168 marks a generated picture.
            return ThumbnailPicture { std::nullopt, pngOf(QSize(224, 168), Qt::green) };
        };
    }

    // Asks for a picture and waits for its final state. The first call starts the load and returns
    // pending, the signal reports the end, and the second call fetches the outcome.
    EntryPicture settle(EntryThumbnailLoader &loader, const FileEntry &entry, const ListingPageSource &page,
        const std::optional<StorageProfile> &profile)
    {
        // The spy has to exist before the load starts, or an early signal would be missed.
        QSignalSpy changed(&loader, &EntryThumbnailLoader::pictureChanged);
        EntryPicture first = loader.picture(entry, page, profile, true);
        // Anything but pending is already final; waiting then would only run into the ten-second
        // limit.
        if (first.state != EntryPicture::State::pending)
            return first;
        // An ASSERT macro returns without a value and would not compile in a function that returns
        // a picture, hence EXPECT.
        EXPECT_TRUE(changed.wait(10000));
        return loader.picture(entry, page, profile, true);
    }

    ListingThumbnailServices services;
    ThumbnailTaskQueue queue;
    QHash<QString, QByteArray> cached;
    QHash<QString, QByteArray> stored;
    // Atomic, so the counts hold whichever thread a service is called on.
    std::atomic<int> cacheReads = 0;
    std::atomic<int> fetches = 0;
    std::atomic<int> generations = 0;
    QString lastLocalPath;
    bool lastUpload = false;
    StorageProfile profile { QStringLiteral("bucket"), QStringLiteral("key"), QStringLiteral("secret"),
        QStringLiteral("http://127.0.0.1:1") };
    FolderPageSource folderPage { newFileEntry(QStringLiteral("a/"), QStringLiteral("a/"), true) };
};

TEST_F(EntryThumbnailLoaderTest, TheCacheThenTheBucketThenAGeneration)
{
    EntryThumbnailLoader loader(&services, &queue);
    const auto inCache = newFileEntry(QStringLiteral("a/cached.jpg"), QStringLiteral("a/cached.jpg"), false);
    const auto inBucket = newFileEntry(QStringLiteral("a/stored.jpg"), QStringLiteral("a/stored.jpg"), false);
    const auto nowhere = newFileEntry(QStringLiteral("a/new.jpg"), QStringLiteral("a/new.jpg"), false);
    // Only these two ids are known to the fake services, with heights of 100 and 120; the third
    // entry misses in both and ends at the generated height of 168.
    cached.insert(inCache->id, pngOf(QSize(224, 100), Qt::red));
    stored.insert(inBucket->id, pngOf(QSize(224, 120), Qt::blue));

    const EntryPicture fromCache = settle(loader, *inCache, folderPage, profile);
    ASSERT_EQ(fromCache.state, EntryPicture::State::ready);
    EXPECT_EQ(fromCache.image.size(), QSize(224, 100));
    EXPECT_EQ(fromCache.key, QStringLiteral("k:a/cached.jpg"));
    // A hit in the cache ends the search before the bucket is asked.
    EXPECT_EQ(fetches, 0);

    EXPECT_EQ(settle(loader, *inBucket, folderPage, profile).image.size(), QSize(224, 120));
    EXPECT_EQ(generations, 0);

    EXPECT_EQ(settle(loader, *nowhere, folderPage, profile).image.size(), QSize(224, 168));
    EXPECT_EQ(generations, 1);
    // A folder page lets the new thumbnail be uploaded, and no local file is passed because the
    // source is the bucket's object.
    EXPECT_TRUE(lastUpload);
    EXPECT_TRUE(lastLocalPath.isEmpty());

    // Ready pictures are kept: asking again reads nothing.
    const int reads = cacheReads;
    EXPECT_EQ(loader.picture(*nowhere, folderPage, profile, true).state, EntryPicture::State::ready);
    EXPECT_EQ(cacheReads, reads);
}

TEST_F(EntryThumbnailLoaderTest, OfflinePagesMakeThePictureFromTheOfflineCopyAndNeverUpload)
{
    EntryThumbnailLoader loader(&services, &queue);
    OfflineFolderPageSource offline(newFileEntry(QStringLiteral("a/"), QStringLiteral("a/"), true));
    const auto kept = newFileEntry(QStringLiteral("a/kept.jpg"), QStringLiteral("a/kept.jpg"), false);
    const auto notKept = newFileEntry(QStringLiteral("a/gone.jpg"), QStringLiteral("a/gone.jpg"), false);
    const QString copy = offlineCopyPath(*kept, profile);
    // QFile::open() does not create missing directories, so the path is made first.
    QDir().mkpath(QFileInfo(copy).absolutePath());
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pngOf(QSize(600, 400), Qt::yellow));
    // Closing flushes the data, so the whole file is on disk before the loader looks for it. The
    // fake generator does not read the image; what counts is that the file exists at this path.
    file.close();

    // Without an offline copy the picture fails at once or after the load, but the bucket is not
    // asked in its place; the zero fetches at the end cover both entries.
    EXPECT_EQ(settle(loader, *notKept, offline, profile).state, EntryPicture::State::failed);
    EXPECT_EQ(settle(loader, *kept, offline, profile).state, EntryPicture::State::ready);
    EXPECT_EQ(lastLocalPath, copy);
    EXPECT_FALSE(lastUpload);
    EXPECT_EQ(fetches, 0);
}

TEST_F(EntryThumbnailLoaderTest, AFailureShowsTheFallbackUntilTheListingIsLoadedAgain)
{
    EntryThumbnailLoader loader(&services, &queue);
    const auto broken = newFileEntry(QStringLiteral("a/broken.jpg"), QStringLiteral("a/broken.jpg"), false);
    EXPECT_EQ(settle(loader, *broken, folderPage, profile).state, EntryPicture::State::failed);
    // The failure is remembered: asking again answers from memory, and the count stays at one
    // fetch.
    EXPECT_EQ(loader.picture(*broken, folderPage, profile, true).state, EntryPicture::State::failed);
    EXPECT_EQ(fetches, 1);
    loader.forgetFailures();
    // With the failure forgotten the entry counts as new, so this call starts another load. The
    // settle() after it waits for that load, which fails in the same way.
    EXPECT_EQ(loader.picture(*broken, folderPage, profile, true).state, EntryPicture::State::pending);
    EXPECT_EQ(settle(loader, *broken, folderPage, profile).state, EntryPicture::State::failed);
}

TEST_F(EntryThumbnailLoaderTest, SvgIsDrawnAsSvgAndOtherKindsKeepTheirIcons)
{
    EntryThumbnailLoader loader(&services, &queue);
    const auto svg = newFileEntry(QStringLiteral("a/logo.svg"), QStringLiteral("a/logo.svg"), false);
    cached.insert(svg->id,
        QByteArray(
            "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='50'><rect width='100' height='50' "
            "fill='red'/></svg>"));
    const EntryPicture picture = settle(loader, *svg, folderPage, profile);
    ASSERT_EQ(picture.state, EntryPicture::State::ready);
    // The drawing is scaled to a width of 224 with its proportions kept: 50 * 224 / 100 = 112.
    EXPECT_EQ(picture.image.size(), QSize(224, 112));
    // This point lies outside the original 100 by 50 drawing, so red here shows that the content
    // was scaled along with the canvas.
    EXPECT_EQ(picture.image.pixelColor(100, 50), QColor(Qt::red));

    // These kinds are answered with the type icon on the first call, without passing through
    // pending.
    for (const char *key : { "a/clip.mp4", "a/photo.heic", "a/notes.txt" })
        EXPECT_EQ(loader
                      .picture(*newFileEntry(QString::fromLatin1(key), QString::fromLatin1(key), false),
                          folderPage, profile, true)
                      .state,
            EntryPicture::State::typeIcon)
            << key;
    // The picture was ready a moment ago, but without a profile the answer is the empty box.
    EXPECT_EQ(loader.picture(*svg, folderPage, std::nullopt, true).state, EntryPicture::State::empty);
    // The single read belongs to the SVG; neither the icon kinds nor the call without a profile
    // touched the cache.
    EXPECT_EQ(cacheReads, 1);
}

} // namespace
} // namespace halvane
