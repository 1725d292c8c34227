// Listing rows against s3rver through the media services: a photo of an encrypted bucket gets its
// thumbnail generated once, stored encrypted under ".thumb" when the profile allows it, and found
// in the bucket (not generated again) once the local cache is gone.
#include "browser/entries/entry_completion.h"
#include "core/resources/app_directories.h"
#include "crypto/key_material.h"
#include "media/media_cache.h"
#include "media/thumbnail_store.h"
#include "media/ui/listing_thumbnails.h"
#include "profiles/endpoint_parser.h"
#include "profiles/profile_encryption.h"
#include "profiles/profile_state.h"
#include "rclone/rclone_test_remotes.h"
#include "s3/requests/s3_client.h"
#include "shell/filebrowser/entry_list_model.h"
#include "shell/filebrowser/entry_thumbnail_loader.h"
#include "shell/filebrowser/listing_thumbnail_services.h"
#include "shell/filebrowser/thumbnail_task_queue.h"
#include "support/s3rver_peer.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

using namespace halvane;
using namespace halvane::test;

namespace {

// A blue picture with a yellow left half, 800 by 400, so its thumbnail is 224 by 400 * 224 / 800 =
// 112.
QByteArray photoPng()
{
    QImage image(800, 400, QImage::Format_RGB32);
    image.fill(QColor(20, 120, 200));
    // The painter is a temporary that ends with this statement, so the drawing is finished before
    // the image is saved.
    QPainter(&image).fillRect(0, 0, 400, 400, QColor(240, 200, 40));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Runs each test with thumbnails saved to the bucket (true) and without (false). The profile is
// published through the global ProfileState, so TearDown has to take it back.
class ListingThumbnails : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        S3rverPeer &peer = S3rverPeer::shared();
        bucket = peer.createUniqueBucket(QStringLiteral("rows"));
        profile = StorageProfile(bucket, peer.accessKey(), peer.secretKey(), peer.endpoint());
        profile.region = peer.region();
        profile = parseEndpointIntoProfile(profile);
        profile.encryptionKey = QString::fromLatin1(QByteArray("rows pass").toBase64());
        profile.rcloneDerivedKey = deriveRcloneKeyMaterial("rows pass");
        profile.filepathEncryptionEnabled = true;
        // Only the false case sets the field. The true case leaves the profile's default in place
        // and so also checks that saving is on by default.
        if (!GetParam())
            profile.thumbnailRemoteSave = false;
        // The models in these tests are handed no profile, so it is made the current one before
        // any row is read.
        ProfileState::instance().setProfilesAndCurrent({ profile }, profile);
        prepareAppDirectories();
        QDir(thumbnailCacheFolder()).removeRecursively();
        QDir(fileCacheFolder()).removeRecursively();
        prepareAppDirectories();

        installListingThumbnails();
        // The app's services, counting the generations.
        services = ListingThumbnailServices::app();
        // The original function is copied out first. A wrapper that called services.generate would
        // call itself without end.
        const auto generate = services.generate;
        // Only the fixture's copy is wrapped, so the app's own services do not count. Arguments
        // and result pass through unchanged.
        services.generate = [this, generate](const StorageProfile &p, const FileEntry &e,
                                const std::optional<QString> &local, bool upload) {
            ++generations;
            return generate(p, e, local, upload);
        };
    }
    // Leaves no profile behind, as later tests in the process would otherwise start with this
    // bucket as the current one.
    void TearDown() override { ProfileState::instance().setProfilesAndCurrent({}, std::nullopt); }

    QStringList bucketKeys() const
    {
        QStringList keys;
        for (const auto &object : S3Client::fromProfile(profile).listAllObjects(bucket, QString()))
            keys << object.key.value_or(QString());
        return keys;
    }

    // The row's picture once its load has ended.
    EntryPicture settledPicture(EntryListModel &model, int row)
    {
        // The spy is connected before the first read. That read starts the load, and a signal sent
        // before the spy existed would be missed.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        const auto first = model.index(row).data(EntryListModel::PictureRole).value<EntryPicture>();
        // The first read must answer at once with a pending picture, since a view cannot wait for
        // a download.
        EXPECT_EQ(first.state, EntryPicture::State::pending);
        // Waiting runs the event loop, which lets the result reach the model, and ends at the
        // first change or after 60 seconds. The second read then fetches the finished picture.
        EXPECT_TRUE(changed.wait(60000));
        return model.index(row).data(EntryListModel::PictureRole).value<EntryPicture>();
    }

    QString bucket;
    StorageProfile profile;
    // The loaders hold a pointer to this copy, so it has to outlive them. As a member it does:
    // they are locals of the test body.
    ListingThumbnailServices services;
    // Atomic, because the task queue may run the generation away from the test's thread.
    std::atomic<int> generations = 0;
};

TEST_P(ListingThumbnails, APhotoRowGetsItsThumbnailAndTheBucketKeepsItWhenAllowed)
{
    const bool save = GetParam();
    const QString path = QStringLiteral("holiday/beach.png");
    // Takes the plain path; the store encrypts the name and content on the way up.
    ThumbnailStore(profile).uploadObject(path, photoPng(), "image/png");
    auto photo = newFileEntry(encryptPathForProfile(path, profile), path, false);
    // Set by hand so that the thumbnail's name is known: "l_beach1.jpg", both in the cache and,
    // encrypted, in the bucket.
    photo->etag = QStringLiteral("beach1");
    auto page = std::make_shared<FolderPageSource>(newFileEntry(
        encryptPathForProfile(QStringLiteral("holiday/"), profile), QStringLiteral("holiday/"), true));
    page->visibleEntries = { photo };

    // Declared outside the block because the second loader uses it too, and it must outlive both.
    ThumbnailTaskQueue queue;
    {
        // The block ends the life of this loader and model, so a picture they hold in memory
        // cannot answer the second load.
        EntryThumbnailLoader loader(&services, &queue);
        EntryListModel model(nullptr, page);
        model.setThumbnailLoader(&loader);
        const EntryPicture picture = settledPicture(model, 0);
        ASSERT_EQ(picture.state, EntryPicture::State::ready);
        EXPECT_EQ(picture.image.width(), 224);
        EXPECT_EQ(picture.image.height(), 112);
        EXPECT_EQ(generations, 1);
    }
    const QString thumbKey = encryptPathForProfile(QStringLiteral(".thumb/l_beach1.jpg"), profile);
    // Compared with the parameter, so the test also fails if a thumbnail is stored when the
    // profile forbids it.
    EXPECT_EQ(bucketKeys().contains(thumbKey), save) << bucketKeys().join(u' ').toStdString();

    // The local cache gone, a new loader finds the bucket's copy, or generates again without one.
    ASSERT_TRUE(
        QFile::remove(thumbnailCacheFolder(profileCacheScope(profile) + QStringLiteral("/l_beach1.jpg"))));
    EntryThumbnailLoader loader(&services, &queue);
    EntryListModel model(nullptr, page);
    model.setThumbnailLoader(&loader);
    EXPECT_EQ(settledPicture(model, 0).state, EntryPicture::State::ready);
    // The count runs on from the first load: saved, the bucket's copy leaves it at 1; not saved,
    // the photo is generated again and it becomes 2.
    EXPECT_EQ(generations, save ? 1 : 2);
    EXPECT_TRUE(
        QFile::exists(thumbnailCacheFolder(profileCacheScope(profile) + QStringLiteral("/l_beach1.jpg"))));
}

// The names become part of the test names, where GoogleTest accepts no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(RemoteSave, ListingThumbnails, ::testing::Values(true, false),
    [](const auto &info) { return info.param ? "saved" : "notSaved"; });

// rclone remotes keep no thumbnail objects: a picture row's thumbnail is made from the file,
// downloaded through the daemon.
TEST(ListingThumbnailsServices, RcloneRowsGetThumbnailsMadeFromTheDownloadedFile)
{
    prepareAppDirectories();
    installListingThumbnails();
    // The returned folder backs the remote, so a file written into it appears on the remote
    // without an upload.
    const QString folder = test::makeFolderRemote(QStringLiteral("rowpictures"));
    QImage image(448, 300, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    test::writeFile(folder + QStringLiteral("/a.png"), png);
    StorageProfile rclone;
    rclone.rcloneRemoteName = QStringLiteral("rowpictures");
    ThumbnailTaskQueue queue;
    // Uses the app's own services, as no generations are counted here.
    EntryThumbnailLoader loader(&ListingThumbnailServices::app(), &queue);
    // Id and path are equal because this remote's names are not encrypted.
    const auto photo = newFileEntry(QStringLiteral("a.png"), QStringLiteral("a.png"), false);
    EXPECT_EQ(loader.picture(*photo, RootPageSource(), rclone, true).state, EntryPicture::State::pending);
    // Repeats the same call while running the event loop, for up to 30 seconds. The call that was
    // pending at first turns ready once the thumbnail is made.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return loader.picture(*photo, RootPageSource(), rclone, true).state == EntryPicture::State::ready;
        },
        30000));
    // The first flag is true, so the name is the digest form used for rclone. An absent file would
    // load as a null image of width 0 and fail as well.
    EXPECT_EQ(QImage(cachedFilePath(*photo, true, true, profileCacheScope(rclone))).width(), 224);
}

} // namespace
