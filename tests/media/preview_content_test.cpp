// The viewers' content through a real S3 peer (s3rver) with encrypted contents and names: a text
// saved from the editor and read back, an image fetched whole into ".file", and a plain media
// entry whose playback URL is its own object URL.
#include "media_fixture.h"

#include "browser/entries/entry_cache_id.h"
#include "browser/entries/entry_names.h"
#include "core/resources/app_directories.h"
#include "crypto/key_material.h"
#include "media/preview_content.h"
#include "media/thumbnail_store.h"
#include "profiles/endpoint_parser.h"
#include "s3/requests/s3_client.h"
#include "support/s3rver_peer.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTest>

#include "media/media_cache.h"

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Keeps the event loop running while it waits, so work that is posted back to this thread can
// finish. result() rethrows an exception stored in the future, which is how a failed load reaches
// the caller.
template<typename T>
T await(QFuture<T> future)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 20000));
    return future.result();
}

FileEntry entryFor(const StorageProfile &profile, const QString &path, const QString &etag)
{
    FileEntry entry;
    // The id is the encrypted path, as used for the object key, while the path and the name stay
    // readable.
    entry.id = encryptPathForProfile(path, profile);
    entry.filePath = path;
    entry.name = path.section(u'/', -1);
    entry.etag = etag;
    return entry;
}

} // namespace

TEST(PreviewContentTest, TextSavedFromTheEditorReadsBackAndImagesComeWhole)
{
    prepareAppDirectories();
    // Empties the file cache so that a file from an earlier run can't answer a load. The folder
    // itself goes too, hence the second call to prepare the directories.
    QDir(fileCacheFolder()).removeRecursively();
    prepareAppDirectories();
    const StorageProfile profile = encryptedS3rverProfile(QStringLiteral("preview"), "preview pass");
    const PreviewContent content = previewContentForProfile(profile);

    const QByteArray text("first line\nzweite Zeile \xc3\xa4\n");
    // The continuation turns the upload's outcome into a bool, which gives await a value to
    // return.
    await(content.uploadBytes(QStringLiteral("notes/todo.txt"), text, QStringLiteral("batch123456x"), QStringLiteral("txt")).then([] { return true; }));
    const QStringList keys = [&] {
        QStringList all;
        for (const auto &object : S3Client::fromProfile(profile).listAllObjects(profile.bucketName, QString()))
            all << object.key.value_or(QString());
        return all;
    }();
    // Stored under the encrypted name, with encrypted content.
    const QString key = encryptPathForProfile(QStringLiteral("notes/todo.txt"), profile);
    ASSERT_TRUE(keys.contains(key)) << keys.join(u' ').toStdString();
    // The length is given because the marker ends in two zero bytes: six letters and two zeros
    // make 8, while a plain C string would stop after the letters.
    EXPECT_TRUE(S3Client::fromProfile(profile).getObject(profile.bucketName, key).startsWith(QByteArray("RCLONE\0\0", 8)));
    EXPECT_EQ(await(content.loadText(entryFor(profile, QStringLiteral("notes/todo.txt"), QStringLiteral("t1")))),
        QString::fromUtf8(text));

    // The picture is encoded to PNG in memory, so the exact bytes are at hand for the comparison
    // at the end.
    QImage picture(320, 160, QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    await(content.uploadBytes(QStringLiteral("pics/sun.png"), png, QStringLiteral("batch"), QStringLiteral("png")).then([] { return true; }));
    const CachedMediaFile file = await(content.loadThumbnail(entryFor(profile, QStringLiteral("pics/sun.png"), QStringLiteral("p1")), false));
    ASSERT_TRUE(file.path);
    // The cache file is named after the etag and the entry's extension, inside the profile's own
    // folder: "p1" and "sun.png" give "p1.png".
    EXPECT_EQ(*file.path, fileCacheFolder(profileCacheScope(profile) + QStringLiteral("/p1.png")));
    // Equal bytes prove that the image was decrypted in full and neither scaled nor encoded again.
    EXPECT_EQ(readFile(*file.path), png);

    // A missing object fails the future with the storage's 404.
    EXPECT_ANY_THROW(await(content.loadText(entryFor(profile, QStringLiteral("notes/none.txt"), QStringLiteral("n1")))));
}
