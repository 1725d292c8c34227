// Pictures, EXIF, players and row thumbnails of an rclone profile: the file is downloaded through
// the rclone daemon into the ".file" cache, and the row thumbnail made from that copy.
#include "browser/entries/entry_completion.h"
#include "core/resources/app_directories.h"
#include "media/media_cache.h"
#include "media/preview_content.h"
#include "media/ui/listing_thumbnails.h"
#include "rclone/rclone_test_remotes.h"
#include "shell/filebrowser/listing_thumbnail_services.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

template <typename T> QFuture<T> settled(QFuture<T> future)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 30000));
    return future;
}

QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

FileEntry remoteFile(const QString &path, const QString &type)
{
    FileEntry entry;
    entry.id = path;
    entry.filePath = path;
    entry.name = path.section(u'/', -1);
    entry.type = type;
    entry.updated_at = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
    return entry;
}

} // namespace

TEST(RclonePreviewContent, FilesComeThroughTheBridgeIntoTheCacheForEveryViewer)
{
    prepareAppDirectories();
    const QString folder = makeFolderRemote(QStringLiteral("pictures"));
    const QByteArray png = pngBytes(448, 300);
    writeFile(folder + QStringLiteral("/album/photo.png"), png);
    writeFile(folder + QStringLiteral("/music/song.ogg"), "not really ogg");
    StorageProfile profile;
    profile.rcloneRemoteName = QStringLiteral("pictures");
    const PreviewContent content = previewContentForRcloneProfile(profile);
    const FileEntry photo = remoteFile(QStringLiteral("album/photo.png"), QStringLiteral("image"));

    // The picture viewer and EXIF read the whole file, kept under its cache name.
    const CachedMediaFile whole = settled(content.loadThumbnail(photo, false)).result();
    EXPECT_EQ(whole.bytes, png);
    EXPECT_EQ(whole.path, cachedFilePath(photo, true, false, profileCacheScope(profile)));
    EXPECT_EQ(readFile(*whole.path), png);
    // "/play" lists play the local copy.
    const FileEntry song = remoteFile(QStringLiteral("music/song.ogg"), QStringLiteral("audio"));
    const QString source = settled(content.playbackUrl(song)).result();
    EXPECT_EQ(source, cachedFilePath(song, true, false, profileCacheScope(profile)));
    EXPECT_EQ(readFile(source), QByteArray("not really ogg"));

    // A file the remote does not have fails and leaves nothing under the cache name.
    const FileEntry gone = remoteFile(QStringLiteral("album/gone.png"), QStringLiteral("image"));
    QFuture<CachedMediaFile> missing = settled(content.loadThumbnail(gone, false));
    EXPECT_ANY_THROW(missing.waitForFinished());
    EXPECT_FALSE(QFileInfo::exists(cachedFilePath(gone, true, false, profileCacheScope(profile))));
    const QStringList leftovers = QDir(QFileInfo(cachedFilePath(gone, true, false, profileCacheScope(profile))).absolutePath())
                                      .entryList({ QStringLiteral("*.part-*") }, QDir::Files);
    EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(u',').toStdString();

    // Row thumbnails: made from the downloaded copy, 224 wide, kept in the thumbnail cache.
    installListingThumbnails();
    ListingThumbnailServices &services = ListingThumbnailServices::app();
    ASSERT_TRUE(services.supportsProfile && services.supportsProfile(profile));
    QDir(QFileInfo(cachedFilePath(photo, true, false, profileCacheScope(profile))).absolutePath()).removeRecursively();
    EXPECT_FALSE(services.fetchStored(profile, photo).has_value());
    const ThumbnailPicture picture = services.generate(profile, photo, std::nullopt, true);
    ASSERT_TRUE(picture.path);
    EXPECT_EQ(*picture.path, cachedFilePath(photo, true, true, profileCacheScope(profile)));
    EXPECT_EQ(QImage(*picture.path).width(), 224);
    EXPECT_TRUE(services.cachedPicture(profile, photo).has_value());
}
