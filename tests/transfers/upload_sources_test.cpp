// What drops and folder walks queue: local paths from file URLs, one item per regular file with
// keys below the folder's own name, "\" kept as a name character, links never followed.
#include "profiles/profile_state.h"
#include "support/test_env.h"
#include "transfers/transfer_manager.h"
#include "transfers/upload_queue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

class UploadSourcesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const StorageProfile profile(QStringLiteral("bucket"), QStringLiteral("k"), QStringLiteral("s"),
            QStringLiteral("http://127.0.0.1:9"));
        profiles.setProfilesAndCurrent({ profile }, profile);
        root = makeTempDir(QStringLiteral("drop"));
    }

    QStringList queuedKeys() const
    {
        QStringList keys;
        for (const TransferItem &item : manager.queue())
            keys.append(item.remoteKey);
        return keys;
    }

    ProfileState profiles;
    TransferManager manager { profiles };
    QString root;
};

} // namespace

TEST_F(UploadSourcesTest, DroppedUrlsGiveTheirOwnLocalPaths)
{
    const QList<QUrl> urls { QUrl::fromLocalFile(QStringLiteral("/home/u/a b.txt")),
        QUrl(QStringLiteral("file:///home/u/caf%C3%A9")), QUrl(QStringLiteral("https://example.org/x")) };
    EXPECT_EQ(droppedLocalPaths(urls),
        (QStringList { QStringLiteral("/home/u/a b.txt"), QStringLiteral("/home/u/caf\u00e9") }));
}

TEST_F(UploadSourcesTest, AFolderWalkQueuesRegularFilesOnlyWithoutFollowingLinks)
{
    const QString album = root + QStringLiteral("/album");
    writeFile(album + QStringLiteral("/b.jpg"), "b");
    writeFile(album + QStringLiteral("/sub/a\\b.txt"), "back slash");
    writeFile(root + QStringLiteral("/outside/secret.txt"), "not part of the drop");
    QDir().mkpath(album + QStringLiteral("/empty"));
    // A loop back to the folder itself, a link out of it, a link to a file and a broken link.
    ASSERT_TRUE(QFile::link(album, album + QStringLiteral("/sub/loop")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/outside"), album + QStringLiteral("/out")));
    ASSERT_TRUE(QFile::link(album + QStringLiteral("/b.jpg"), album + QStringLiteral("/again.jpg")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/gone"), album + QStringLiteral("/broken")));

    EXPECT_EQ(enqueueFolderUploads(manager, { album }, QStringLiteral("batch"), QStringLiteral("photos/2024")), 2);
    EXPECT_EQ(queuedKeys(),
        (QStringList { QStringLiteral("photos/2024/album/sub/a\\b.txt"), QStringLiteral("photos/2024/album/b.jpg") }));
    for (const TransferItem &item : manager.queue()) {
        EXPECT_EQ(item.batchId, QStringLiteral("batch"));
        EXPECT_EQ(item.status, TransferQueueStatus::queued);
        // The upload takes the time from the file itself.
        EXPECT_FALSE(item.localModifiedAt);
    }
    EXPECT_EQ(manager.queue().first().displayName, QStringLiteral("a\\b.txt"));
    EXPECT_EQ(manager.queue().first().totalBytes, 10);
}

TEST_F(UploadSourcesTest, AFolderAtTheRootGoesUnderItsOwnName)
{
    writeFile(root + QStringLiteral("/docs/x.txt"), "x");
    QDir().mkpath(root + QStringLiteral("/nothing"));
    EXPECT_EQ(enqueueFolderUploads(manager, { root + QStringLiteral("/docs"), root + QStringLiteral("/nothing") },
                  QStringLiteral("b")),
        1);
    EXPECT_EQ(queuedKeys(), QStringList { QStringLiteral("docs/x.txt") });
}

// "Upload folder" in an open folder: the folder goes below it, never to the bucket's root.
TEST_F(UploadSourcesTest, AFolderDroppedIntoAFolderGoesBelowIt)
{
    writeFile(root + QStringLiteral("/docs/x.txt"), "x");
    QFuture<QString> done = handleDropOnListing(
        manager, { QUrl::fromLocalFile(root + QStringLiteral("/docs")) }, QStringLiteral("projects/2024/"));
    EXPECT_EQ(queuedKeys(), QStringList { QStringLiteral("projects/2024/docs/x.txt") });
    // The refused peer ends the batch; nothing is left running.
    while (!done.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}
