// Thumbnails and the media caches: names and keys, which files get one, the JPEGs by type
// (checked with ImageMagick's identify and against pdftoppm), and the bucket round trip through
// s3rver with encrypted names and contents.
#include "media_fixture.h"

#include "browser/entries/entry_cache_id.h"
#include "browser/entries/entry_names.h"
#include "core/resources/app_directories.h"
#include "crypto/key_material.h"
#include "media/media_cache.h"
#include "media/thumbnail_maker.h"
#include "media/thumbnail_store.h"
#include "profiles/endpoint_parser.h"
#include "s3/requests/s3_client.h"
#include "support/s3rver_peer.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QTimeZone>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Builds an entry as an unencrypted listing would hold it: id and path are the same string, and
// the name is the part after the last slash. A path without a slash, such as "scan.png", is its
// own name. Tests of encrypted buckets must replace the id afterwards.
FileEntry entryNamed(const QString &path, std::optional<QString> etag = QStringLiteral("abc"))
{
    FileEntry entry;
    entry.id = path;
    entry.filePath = path;
    entry.name = path.section(u'/', -1);
    entry.etag = etag;
    entry.file_size = 1234;
    // A fixed instant in UTC, so two entries built from the same path and etag are equal whatever
    // the clock or time zone of the machine.
    entry.updated_at = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
    return entry;
}

// What identify read from an image. The zero and empty defaults are what a caller gets when the
// output could not be split, so its size checks then fail on 0 instead of reading past a list.
struct Identified
{
    int width = 0;
    int height = 0;
    int quality = 0;
    QByteArray format;
};

// Lets ImageMagick judge the bytes, so a thumbnail is not checked by the same Qt code that may
// have written it. The neutral ".img" suffix leaves the format to be found from the content.
Identified identify(const QByteArray &bytes)
{
    const QString path = makeTempDir(QStringLiteral("identify")) + QStringLiteral("/t.img");
    writeFile(path, bytes);
    const ProcessResult result
        = runProcess(QStringLiteral("identify"), { QStringLiteral("-format"), QStringLiteral("%w %h %Q %m"), path });
    // EXPECT, because ASSERT returns without a value and would not compile in a function that has
    // a result. Execution therefore goes on after a failure, and the count check below has to cope
    // with empty output.
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QList<QByteArray> parts = result.out.trimmed().split(' ');
    // Splitting empty output still gives one empty part, so the count is compared with 4 before
    // parts[3] is read.
    if (parts.size() != 4)
        return {};
    return { parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3] };
}

// A red picture whose top left quarter is blue. The halves use integer division, so an odd size
// rounds the blue part down.
QImage testPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // QImage leaves new pixels uninitialised, so the fill has to come before the painting.
    image.fill(QColor(200, 30, 30));
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, QColor(20, 40, 220));
    return image;
}

// Writes a one-page PDF with a green top left quarter on white, a pattern that shows at once if a
// renderer flips or shifts the page.
QString writePdf(const QString &path)
{
    QPdfWriter writer(path);
    // Page size and resolution are set before the painter starts, since starting it lays out the
    // first page. At 72 dots per inch one unit is one PDF point.
    writer.setPageSize(QPageSize(QPageSize::A5));
    writer.setResolution(72);
    QPainter painter(&writer);
    const QRect page = painter.viewport();
    painter.fillRect(page, Qt::white);
    painter.fillRect(QRect(page.topLeft(), QSize(page.width() / 2, page.height() / 2)), QColor(0, 160, 0));
    // Ending the painter completes the document, so the file can be read as soon as the path is
    // returned.
    painter.end();
    return path;
}

} // namespace

TEST(MediaCacheNames, NamesAndKeysFollowTheCacheId)
{
    const FileEntry photo = entryNamed(QStringLiteral("pics/Photo.JPG"));
    // The first flag selects the rclone naming, the second a thumbnail (true) or the whole file
    // (false). A thumbnail is "l_", the cache id and ".jpg".
    EXPECT_EQ(cachedNameForEntry(photo, false, true), u"l_abc.jpg");
    EXPECT_EQ(cachedFilePath(photo, false, true, QStringLiteral("s1")),
        thumbnailCacheFolder(QStringLiteral("s1/l_abc.jpg")));
    EXPECT_EQ(remoteThumbnailKey(photo, false, true), u".thumb/l_abc.jpg");
    // The whole file has no prefix and keeps its own extension in lower case, so "Photo.JPG" with
    // etag "abc" becomes "abc.jpg". The remote folder changes with the same flag, from ".thumb" to
    // ".file".
    EXPECT_EQ(cachedNameForEntry(photo, false, false), u"abc.jpg");
    EXPECT_EQ(remoteThumbnailKey(photo, false, false), u".file/abc.jpg");
    EXPECT_EQ(cachedFilePath(photo, false, false, QStringLiteral("s1")),
        fileCacheFolder(QStringLiteral("s1/abc.jpg")));
    // rclone profiles use the digest id even with an etag.
    const QString digest = cachedNameForEntry(photo, true, true);
    // 38 characters: 2 for "l_", 32 for the digest and 4 for ".jpg". With the etag it would be
    // "l_abc.jpg", 9 characters.
    EXPECT_TRUE(digest.startsWith(u"l_") && digest.size() == 2 + 32 + 4) << digest.toStdString();
    // A thumbnail object is cached under its own name, never given a thumbnail of its own.
    const FileEntry thumb = entryNamed(QStringLiteral(".thumb/l_xyz.jpg"));
    EXPECT_TRUE(isThumbnailKey(thumb));
    // The entry's etag is "abc", yet the result says "xyz": for an object in ".thumb" the name
    // comes from its key. Going by the etag would give "l_abc.jpg", a thumbnail of a thumbnail.
    EXPECT_EQ(cachedNameForEntry(thumb, false, true), u"l_xyz.jpg");
    EXPECT_EQ(remoteThumbnailKey(thumb, false, true), u".thumb/l_xyz.jpg");
    // The folder must match as a whole, as ".thumbnails" also begins with ".thumb".
    EXPECT_FALSE(isThumbnailKey(entryNamed(QStringLiteral(".thumbnails/a.jpg"))));
}

TEST(MediaCacheNames, ProfilesNeverShareACachedFileAndLongEtagsAreHashed)
{
    // Two servers (or two buckets of one) may hold objects with the same ETag.
    StorageProfile first(QStringLiteral("photos"), QStringLiteral("k"), QStringLiteral("s"),
        QStringLiteral("https://s3.one.example"));
    StorageProfile otherServer = first;
    otherServer.endpoint = QStringLiteral("https://s3.two.example");
    StorageProfile otherBucket = first;
    otherBucket.bucketName = QStringLiteral("videos");
    const FileEntry photo = entryNamed(QStringLiteral("pics/Photo.JPG"));
    // The etag is "abc" in all three profiles, so the file name is the same "l_abc.jpg" each time
    // and the scope folder alone keeps the paths apart.
    const QString path = cachedFilePath(photo, false, true, profileCacheScope(first));
    for (const StorageProfile &other : { otherServer, otherBucket })
        EXPECT_NE(cachedFilePath(photo, false, true, profileCacheScope(other)), path);
    // The scope must also be repeatable: if it differed between two calls for one profile, a
    // cached file would not be found again.
    EXPECT_EQ(cachedFilePath(photo, false, true, profileCacheScope(first)), path);
    EXPECT_EQ(profileCacheScope(first).size(), 16);

    // An ETag of any length gives a cache name within the file-name limit.
    FileEntry longTag = photo;
    // 400 characters are more than the 255 bytes that common file systems allow for a name. The
    // extension in the path is too long as well, so copying it unchanged would break the limit
    // even with a short id.
    longTag.etag = QString(400, u'a');
    longTag.filePath = QStringLiteral("pics/x.") + QString(300, u'e');
    for (const bool thumbnail : { true, false }) {
        const QString name = cachedNameForEntry(longTag, false, thumbnail);
        // The limit counts bytes as the file system sees them, not QString characters, hence the
        // encoded name.
        EXPECT_LE(QFile::encodeName(name).size(), 255) << name.toStdString();
        EXPECT_NE(name, cachedNameForEntry(photo, false, thumbnail));
    }
    // A short one stays as it is (stored thumbnails are named by it).
    FileEntry atLimit = photo;
    // Exactly at the limit the etag is still used unchanged, so the bound is inclusive. Hashing it
    // here would change the name and miss thumbnails already stored in buckets.
    atLimit.etag = QString(kMaxPlainCacheIdLength, u'b');
    EXPECT_EQ(cachedNameForEntry(atLimit, false, true),
        QStringLiteral("l_") + *atLimit.etag + QStringLiteral(".jpg"));
}

// The argument is an extension without its dot, in either case, and an empty one (a file without
// extension) is refused. "mp4" is refused too, although makeThumbnailBytes can take a frame from a
// video: the two functions answer separate questions.
TEST(MediaCacheNames, OnlyImagesAndPdfsGetThumbnails)
{
    for (const char *yes : { "jpg", "png", "pdf", "JPG", "gif", "webp" })
        EXPECT_TRUE(canMakeThumbnail(QString::fromLatin1(yes))) << yes;
    for (const char *no : { "mp4", "heic", "heif", "svg", "txt", "", "zip" })
        EXPECT_FALSE(canMakeThumbnail(QString::fromLatin1(no))) << no;
}

TEST(ThumbnailMaker, ImagesBecome224WideJpegsAtQuality80)
{
    QByteArray png;
    {
        // The inner scope closes the buffer before the bytes are used.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        testPicture(1000, 500).save(&buffer, "PNG");
    }
    // The source is a pair of optional path and optional bytes with one of them set. This call
    // passes bytes, the tall picture below a path, so both ways in are covered.
    const Identified fromBytes = identify(makeImageThumbnail({ std::nullopt, png }));
    EXPECT_EQ(fromBytes.format, "JPEG");
    EXPECT_EQ(fromBytes.width, 224);
    // The height follows the width: 500 * 224 / 1000 = 112.
    EXPECT_EQ(fromBytes.height, 112);
    EXPECT_EQ(fromBytes.quality, 80);
    const QString file = makeTempDir() + QStringLiteral("/tall.png");
    testPicture(300, 900).save(file);
    const Identified fromFile = identify(makeImageThumbnail({ file, std::nullopt }));
    EXPECT_EQ(fromFile.width, 224);
    // 900 * 224 / 300 = 672. The width is fixed and the height has no cap at that size, so a tall
    // picture gives a thumbnail taller than it is wide.
    EXPECT_EQ(fromFile.height, 672);
    // Bytes that do not decode raise an error, so a caller never has to test for an empty
    // thumbnail.
    EXPECT_THROW(makeImageThumbnail({ std::nullopt, QByteArray("not an image") }), ThumbnailError);
    // An unsupported type raises the same error as a broken image. The last argument is false, so
    // no placeholder stands in for it.
    EXPECT_THROW(makeThumbnailBytes(QStringLiteral("text"), QStringLiteral("a.txt"), {}, false), ThumbnailError);
}

TEST(ThumbnailMaker, PdfFirstPageMatchesPdftoppm)
{
    const QString pdf = writePdf(makeTempDir() + QStringLiteral("/doc.pdf"));
    const QByteArray jpeg = makePdfThumbnail(pdf);
    const Identified info = identify(jpeg);
    EXPECT_EQ(info.width, 224);
    EXPECT_EQ(info.quality, 80);
    const QString dir = makeTempDir(QStringLiteral("ppm"));
    // With -singlefile pdftoppm adds no page number to the output name, which is why the result is
    // read back as plain "page.png".
    const ProcessResult ppm = runProcess(QStringLiteral("pdftoppm"),
        { QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"), QStringLiteral("1"),
            QStringLiteral("-singlefile"), pdf, dir + QStringLiteral("/page") });
    ASSERT_EQ(ppm.exitCode, 0) << ppm.err.toStdString();
    // Scaled to the thumbnail's width so that both pictures can be sampled at the same
    // coordinates.
    const QImage reference = QImage(dir + QStringLiteral("/page.png")).scaledToWidth(224, Qt::FastTransformation);
    const QImage ours = QImage::fromData(jpeg);
    // ASSERT, because the sampling below means nothing if the two sizes differ.
    ASSERT_EQ(ours.size(), reference.size());
    // The same picture: the green quarter top left, white elsewhere (JPEG noise allowed).
    for (const QPoint at : { QPoint(20, 20), QPoint(200, 20), QPoint(20, ours.height() - 20), QPoint(200, ours.height() - 20) }) {
        // The points lie 20 or more pixels from the edges and well away from the middle (112
        // across), so a boundary shifted by a pixel through scaling does not matter. Each channel
        // may differ by up to 24 of 255.
        const QColor a = ours.pixelColor(at);
        const QColor b = reference.pixelColor(at);
        EXPECT_NEAR(a.red(), b.red(), 24) << at.x() << "," << at.y();
        EXPECT_NEAR(a.green(), b.green(), 24) << at.x() << "," << at.y();
        EXPECT_NEAR(a.blue(), b.blue(), 24) << at.x() << "," << at.y();
    }
}

TEST(ThumbnailMaker, VideoFramesAre224WideAtQuality75AndUnreadableOnesFollowTheProfile)
{
    const QString clip = makeTempDir(QStringLiteral("clip")) + QStringLiteral("/clip.mp4");
    // A synthetic clip from ffmpeg's test source: 2 seconds at 25 frames, so 50 frames, with a
    // keyframe at least every 25. It needs an ffmpeg built with libx264.
    const ProcessResult make = runProcess(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
            QStringLiteral("-i"), QStringLiteral("testsrc=duration=2:size=640x360:rate=25"), QStringLiteral("-g"),
            QStringLiteral("25"), QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
            QStringLiteral("ultrafast"), clip });
    ASSERT_EQ(make.exitCode, 0) << make.err.toStdString();
    const Identified info = identify(makeThumbnailBytes(QStringLiteral("video"), QStringLiteral("clip.mp4"), { clip, std::nullopt }, false));
    EXPECT_EQ(info.format, "JPEG");
    EXPECT_EQ(info.width, 224);
    // 360 * 224 / 640 = 126.
    EXPECT_EQ(info.height, 126);
    EXPECT_EQ(info.quality, 75);
    const QString garbage = makeTempDir() + QStringLiteral("/bad.mp4");
    writeFile(garbage, randomBytes(5000, 3));
    // The last argument decides what an unreadable video gives: false raises an error, true
    // returns the placeholder bytes unchanged, which are PNG and not JPEG.
    EXPECT_THROW(makeThumbnailBytes(QStringLiteral("video"), QStringLiteral("bad.mp4"), { garbage, std::nullopt }, false), ThumbnailError);
    EXPECT_EQ(makeThumbnailBytes(QStringLiteral("video"), QStringLiteral("bad.mp4"), { garbage, std::nullopt }, true),
        thumbnailPlaceholderPng());
}

// Gives each test a bucket of its own on the shared server and empty local caches, so a file found
// later was put there by the test. The profile starts without encryption, and a test that wants it
// calls encryptEverything first.
class ThumbnailStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        S3rverPeer &peer = S3rverPeer::shared();
        bucket = peer.createUniqueBucket(QStringLiteral("thumbs"));
        profile = StorageProfile(bucket, peer.accessKey(), peer.secretKey(), peer.endpoint());
        profile.region = peer.region();
        profile = parseEndpointIntoProfile(profile);
        prepareAppDirectories();
        // Clears what earlier tests or runs left behind. Removal takes the two root folders as
        // well, which is why the directories are prepared a second time.
        QDir(thumbnailCacheFolder()).removeRecursively();
        QDir(fileCacheFolder()).removeRecursively();
        prepareAppDirectories();
    }
    // Call this before building a ThumbnailStore or a cache scope from the profile. The stored key
    // and the derived rclone key must come from the same passphrase.
    void encryptEverything()
    {
        profile.encryptionKey = QString::fromLatin1(QByteArray("thumb pass").toBase64());
        profile.rcloneDerivedKey = deriveRcloneKeyMaterial("thumb pass");
        profile.filepathEncryptionEnabled = true;
        profile.v2CipherEnabled = true;
    }
    // Lists the keys as the bucket holds them, not decrypted, so tests can tell an encrypted name
    // from a plain one.
    QStringList bucketKeys() const
    {
        QStringList keys;
        for (const auto &object : S3Client::fromProfile(profile).listAllObjects(bucket, QString()))
            keys << object.key.value_or(QString());
        return keys;
    }

    QString bucket;
    StorageProfile profile;
};

TEST_F(ThumbnailStoreTest, MissingThumbnailIsGeneratedUploadedAndThenFoundLocally)
{
    encryptEverything();
    ThumbnailStore store(profile);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        testPicture(800, 400).save(&buffer, "PNG");
    }
    // The photo itself, uploaded encrypted under its encrypted name.
    const QString photoPath = QStringLiteral("holiday/beach.png");
    store.uploadThumbnail(photoPath, png); // the same encrypted single-object upload
    // The etag is chosen by the test and not read from the server, so the cache names below are
    // known in advance: "e1" gives "l_e1.jpg".
    FileEntry photo = entryNamed(photoPath, QStringLiteral("e1"));
    // The id is the object's key in the bucket and the path its readable name. They differ once
    // names are encrypted, and a download by the plain name would find nothing.
    photo.id = encryptPathForProfile(photoPath, profile);

    // No local copy is offered, so the source has to come from the bucket. The last argument
    // allows the new thumbnail to be uploaded.
    const CachedMediaFile made = store.requestThumbnail(photo, std::nullopt, true);
    ASSERT_TRUE(made.path);
    EXPECT_EQ(*made.path, thumbnailCacheFolder(profileCacheScope(profile) + QStringLiteral("/l_e1.jpg")));
    EXPECT_EQ(identify(readFile(*made.path)).width, 224);
    // Stored under the encrypted ".thumb" key, with encrypted content.
    const QString thumbKey = encryptPathForProfile(QStringLiteral(".thumb/l_e1.jpg"), profile);
    EXPECT_TRUE(bucketKeys().contains(thumbKey)) << bucketKeys().join(u' ').toStdString();
    EXPECT_FALSE(bucketKeys().contains(QStringLiteral(".thumb/l_e1.jpg")));
    const QByteArray stored = S3Client::fromProfile(profile).getObject(bucket, thumbKey);
    // The explicit length keeps the zero byte inside the marker; read as a C string the literal
    // would end after "RCLONE".
    EXPECT_TRUE(stored.startsWith(QByteArray("RCLONE\0\1", 8)));

    // A second request finds the local file; once it is gone, the bucket's copy comes back.
    EXPECT_EQ(store.requestThumbnail(photo, std::nullopt, true).path, made.path);
    // Kept before the removal, to compare with what comes back.
    const QByteArray local = readFile(*made.path);
    QFile::remove(*made.path);
    const CachedMediaFile fetched = store.requestThumbnail(photo, std::nullopt, false);
    EXPECT_EQ(readFile(*fetched.path), local);
    // The whole file went to ".file" for the generation, decrypted.
    EXPECT_EQ(readFile(fileCacheFolder(profileCacheScope(profile) + QStringLiteral("/e1.png"))), png);
}

TEST_F(ThumbnailStoreTest, FailedUploadStillCachesAndOtherFailuresAreRaised)
{
    ThumbnailStore store(profile);
    const QString local = makeTempDir() + QStringLiteral("/scan.png");
    // 448 by 448 halves to 224 by 224, the height checked below.
    testPicture(448, 448).save(local);
    StorageProfile noBucket = profile;
    noBucket.bucketName = QStringLiteral("no-such-bucket-here");
    // The picture is given as a local file, so nothing has to be downloaded, and the missing
    // bucket can spoil the upload alone. The thumbnail must still be returned and cached.
    const CachedMediaFile made
        = ThumbnailStore(noBucket).requestThumbnail(entryNamed(QStringLiteral("scan.png"), QStringLiteral("s1")), local, true);
    EXPECT_EQ(identify(readFile(*made.path)).height, 224);
    // Not a missing object: a failure of its own, passed on.
    StorageProfile unreachable = profile;
    // A free port has no listener, so the connection itself fails, unlike a server that answers
    // that the object is missing.
    unreachable.endpoint = QStringLiteral("http://127.0.0.1:%1").arg(freePort());
    // SetUp parsed the former endpoint, and a host kept from it would no longer match the new one.
    unreachable.host.reset();
    EXPECT_ANY_THROW(ThumbnailStore(unreachable).requestThumbnail(entryNamed(QStringLiteral("x.png"), QStringLiteral("x1")), std::nullopt, false));
    EXPECT_FALSE(
        QFile::exists(thumbnailCacheFolder(profileCacheScope(profile) + QStringLiteral("/l_x1.jpg"))));
}
