// Transfers checked against rclone: our encrypted uploads read by rclone's own crypt remote over
// the same bucket and rclone's uploads read by our downloads; and uploads and downloads of an
// rclone profile, which go through the rclone daemon.
#include "browser/operations/storage_operations.h"
#include "crypto/name_cipher.h"
#include "profiles/profile_encryption.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/rclone_test_remotes.h"
#include "support/rclone_cli.h"
#include "support/s3rver_peer.h"
#include "transfer_peer_fixture.h"
#include "transfers/archive/entry_downloads.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QScopeGuard>

using namespace halvane;
using namespace halvane::test;

namespace {

// Goes into our profile as it is and into rclone's configuration in obscured form. Both sides must
// start from the same password to derive the same keys.
const QString kPassword = QStringLiteral("correct horse");

// Our transfers reach the bucket through the fault proxy, while rclone talks to the peer directly.
// Both work on the same objects, so each side can check what the other wrote.
class RcloneCryptInterop : public TransferPeerFixture<S3rverPeer>
{
protected:
    void SetUp() override
    {
        // The base creates the bucket and the plain profile, which the next lines extend and the
        // configuration text names, so it has to run first.
        TransferPeerFixture::SetUp();
        useProfile(withEncryptionPassword(profile, kPassword));
        config = encryptionConfigOf(profile);
        // rclone's S3 remote straight at the peer and its crypt remote over the bucket root.
        const QString configPath = makeTempDir(QStringLiteral("rclone")) + QStringLiteral("/rclone.conf");
        // This instance just obscures the password, which rclone expects in that form in its
        // configuration. It is used before the file has been written.
        const RcloneCli bare(configPath);
        // The name settings must agree with those of our cipher. rclone's own default for
        // filename_encoding is base32, so base64 is spelled out; with a mismatch rclone could not
        // decode our keys and would not list them.
        writeFile(configPath,
            QStringLiteral(
                "[store]\ntype = s3\nprovider = Other\naccess_key_id = %1\nsecret_access_key = %2\n"
                "endpoint = %3\nregion = us-east-1\nforce_path_style = true\n\n"
                "[vault]\ntype = crypt\nremote = store:%4\npassword = %5\n"
                "filename_encryption = standard\ndirectory_name_encryption = true\n"
                "filename_encoding = base64\n")
                .arg(peer->accessKey(), peer->secretKey(), peer->endpoint(), bucket, bare.obscure(kPassword))
                .toUtf8());
        cli.emplace(configPath);
    }

    std::optional<EncryptionConfig> config;
    // Optional because the path of the configuration is not known until SetUp has made its folder.
    std::optional<RcloneCli> cli;
};

// The remote is backed by a plain local folder, so the tests place and check remote files directly
// on disk and use the daemon just for the transfer itself.
class RcloneProfileTransfers : public testing::Test
{
protected:
    void SetUp() override
    {
        // The counter is shared by the suite's tests, giving local1, local2 and so on, so that no
        // test reuses the remote name of an earlier one.
        const QString name = QStringLiteral("local%1").arg(++remotes);
        remoteFolder = makeFolderRemote(name);
        StorageProfile profile;
        profile.rcloneRemoteName = name;
        profiles.setProfilesAndCurrent({ profile }, profile);
        folder = makeTempDir(QStringLiteral("files"));
    }

    static inline int remotes = 0;
    ProfileState profiles;
    TransferManager manager { profiles };
    QString remoteFolder;
    QString folder;
};

} // namespace

TEST_F(RcloneCryptInterop, RcloneReadsOurEncryptedUploadsUnderTheirPlainNames)
{
    // rclone's crypt format seals 64 KiB at a time, so 70000 bytes make one full block of 65536
    // and a second of 4464.
    const QByteArray report = patternBytes(70000, 1); // more than one cipher block
    const QByteArray photo = patternBytes(300, 2);
    const QString reportPath = writeLocal(QStringLiteral("report.txt"), report);
    writeFile(folder + QStringLiteral("/album/sub/photo.jpg"), photo);

    EXPECT_EQ(upload({ reportPath }), QStringLiteral("Uploads have finished"));
    const QString batch = randomBatch();
    // This call queues the files without running them and returns how many it found. The folder's
    // own name is kept below the prefix, so the one file becomes shelf/album/sub/photo.jpg.
    EXPECT_EQ(
        enqueueFolderUploads(manager, { folder + QStringLiteral("/album") }, batch, QStringLiteral("shelf")),
        1);
    UploadQueueOptions options;
    options.stateStore = stateStore;
    QFuture<QString> run = runUploadQueue(manager, batch, options);
    ASSERT_TRUE(waitFor(run));
    EXPECT_EQ(run.result(), QStringLiteral("Uploads have finished"));

    // The keys in the bucket are encrypted, segment by segment.
    EXPECT_TRUE(itemOf(encryptPathForConfig(QStringLiteral("report.txt"), config)));
    EXPECT_TRUE(itemOf(encryptPathForConfig(QStringLiteral("shelf/album/sub/photo.jpg"), config)));
    // rclone decrypts each path segment by itself, so the folders appear as well as the files. A
    // segment encrypted in another way would be missing from this list.
    EXPECT_EQ(cli->listPaths(QStringLiteral("vault:")),
        (QStringList { QStringLiteral("report.txt"), QStringLiteral("shelf"), QStringLiteral("shelf/album"),
            QStringLiteral("shelf/album/sub"), QStringLiteral("shelf/album/sub/photo.jpg") }));
    // Comparing inside EXPECT_TRUE keeps a failure from printing 70000 bytes of content.
    EXPECT_TRUE(cli->cat(QStringLiteral("vault:report.txt")) == report);
    EXPECT_TRUE(cli->cat(QStringLiteral("vault:shelf/album/sub/photo.jpg")) == photo);
    cli->run({ QStringLiteral("cryptcheck"), folder + QStringLiteral("/album"),
        QStringLiteral("vault:shelf/album") });
}

TEST_F(RcloneCryptInterop, OurDownloadsReadRcloneUploadsWithTheirTime)
{
    const QByteArray notes = patternBytes(200000, 4);
    const QString source = writeLocal(QStringLiteral("notes.md"), notes);
    // The time has to be set before the copy, since rclone stores the source's modification time
    // with the object. The fraction is .987654 seconds, which needs microseconds to survive.
    setFileTimeNs(source, 1700000000LL * 1000000000 + 987654000);
    cli->run({ QStringLiteral("copyto"), source, QStringLiteral("vault:from rclone/notes.md") });

    const QString key = encryptPathForConfig(QStringLiteral("from rclone/notes.md"), config);
    // Makes sure that the key really is an encrypted one. Otherwise the rest would merely test a
    // plain download.
    ASSERT_NE(key, QStringLiteral("from rclone/notes.md"));
    const QString target = makeTempDir(QStringLiteral("down")) + QStringLiteral("/notes.md");
    // The size given is that of the plain content. The stored object is larger: a 32-byte header
    // and 16 bytes for each of four blocks make 200096 bytes out of 200000.
    const std::optional<TransferItem> item = download(key, QStringLiteral("notes.md"), notes.size(), target);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->status, TransferQueueStatus::completed) << item->error.value_or(QString()).toStdString();
    EXPECT_TRUE(readFile(target) == notes);
    // Dividing by 1000 compares whole microseconds, so lost nanoseconds pass, but a time restored
    // to the second or millisecond fails.
    EXPECT_EQ(fileTimeNs(target) / 1000, (1700000000LL * 1000000000 + 987654000) / 1000);
}

TEST_F(RcloneProfileTransfers, UploadsAndDownloadsGoThroughTheDaemon)
{
    const QByteArray data = patternBytes(50000, 6);
    const QString path = folder + QStringLiteral("/song.ogg");
    writeFile(path, data);
    QFuture<QString> run = enqueueUploadSources(
        manager, { UploadSource { path, QStringLiteral("song.ogg"), data.size(), QStringLiteral("inbox") } });
    ASSERT_TRUE(waitFor(run));
    EXPECT_EQ(run.result(), QStringLiteral("Uploads have finished"));
    EXPECT_TRUE(readFile(remoteFolder + QStringLiteral("/inbox/song.ogg")) == data);

    writeFile(remoteFolder + QStringLiteral("/shared/clip.bin"), "clip bytes");
    DownloadSourceEntry entry;
    entry.key = QStringLiteral("shared/clip.bin");
    entry.filePath = QStringLiteral("shared/clip.bin");
    entry.name = QStringLiteral("clip.bin");
    // The length of "clip bytes".
    entry.size = 10;
    DownloadToFileOptions options;
    const QString downloads = makeTempDir(QStringLiteral("down"));
    options.targetPath = downloads + QStringLiteral("/clip.bin");
    options.batchId = QStringLiteral("rclonedownld");
    ASSERT_TRUE(waitFor(downloadEntryToFile(manager, entry, options)));
    EXPECT_EQ(readFile(options.targetPath), QByteArray("clip bytes"));
    // Only the target: the temporary file is gone.
    EXPECT_EQ(QDir(downloads).entryList(QDir::Files), QStringList { QStringLiteral("clip.bin") });

    // A missing file fails the item and leaves nothing behind.
    entry.key = entry.filePath = QStringLiteral("shared/none.bin");
    entry.name = QStringLiteral("none.bin");
    options.targetPath = downloads + QStringLiteral("/none.bin");
    // The future finishes for a failed download too, so waiting for it says nothing about success.
    // The outcome is read from the item's status below.
    ASSERT_TRUE(waitFor(downloadEntryToFile(manager, entry, options)));
    bool failed = false;
    // Both downloads share a batch id and the earlier one is still among the transfers, so the
    // item is picked by its key as well as its status.
    for (const TransferItem &item : manager.activeTransfers())
        failed = failed || (item.remoteKey == entry.key && item.status == TransferQueueStatus::error);
    EXPECT_TRUE(failed);
    EXPECT_EQ(QDir(downloads).entryList(QDir::Files), QStringList { QStringLiteral("clip.bin") });
}

// Cancelling one running upload of a batch stops its own rclone job; its sibling goes on and
// completes (the daemon's bandwidth limit keeps both running until then).
TEST_F(RcloneProfileTransfers, CancellingOneUploadLeavesItsBatchSiblingRunning)
{
    StorageProfile parallel = *profiles.current();
    // Both uploads must be in flight at once, or the wait for two running names below would never
    // be met.
    parallel.concurrentUploadTransfers = 2;
    profiles.setProfilesAndCurrent({ parallel }, parallel);
    RcloneBridge &bridge = getRcloneBridge();
    const auto limitRate = [&](const QString &rate) {
        callRcloneRpc(
            bridge, QStringLiteral("core/bwlimit"), QJsonObject { { QStringLiteral("rate"), rate } });
    };
    // At 64 KiB per second the 4 MiB of both files need about a minute, which leaves time to see
    // them running and to cancel one.
    limitRate(QStringLiteral("64k"));
    // The limit applies to the whole daemon, which other tests use too. The guard lifts it even
    // when an ASSERT returns early.
    const auto unlimited = qScopeGuard([&] { limitRate(QStringLiteral("off")); });
    QList<UploadSource> sources;
    for (const QString &name : { QStringLiteral("stop.bin"), QStringLiteral("keep.bin") }) {
        const QString path = folder + QLatin1Char('/') + name;
        writeFile(path, patternBytes(2 * 1024 * 1024, name.size()));
        sources.append(UploadSource { path, name, 2 * 1024 * 1024, QStringLiteral("pair") });
    }
    QFuture<QString> run = enqueueUploadSources(manager, sources, QStringLiteral("pairbatch001"));
    // Asks the daemon itself which files it is moving, rather than trusting the manager's items.
    // With no running transfer the field is missing and the list is empty. Sorting gives a fixed
    // order to compare with.
    const auto transferring = [&] {
        QStringList names;
        const QJsonArray running = callRcloneRpc(bridge, QStringLiteral("core/stats"))
                                       .reply.value(QStringLiteral("transferring"))
                                       .toArray();
        for (const QJsonValue &value : running)
            names.append(value.toObject().value(QStringLiteral("name")).toString());
        names.sort();
        return names;
    };
    // Cancelling before this point could hit an upload that is still queued, and would not show
    // that a running job is stopped.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return transferring() == QStringList { QStringLiteral("keep.bin"), QStringLiteral("stop.bin") };
        },
        60000));
    // Returns a copy of the item as it is now, so the status has to be looked up again after the
    // run.
    const auto itemNamed = [&](const QString &name) -> std::optional<TransferItem> {
        for (const TransferItem &item : manager.activeTransfers())
            if (item.displayName == name)
                return item;
        return std::nullopt;
    };
    ASSERT_TRUE(itemNamed(QStringLiteral("stop.bin")));
    manager.cancelTransfer(*itemNamed(QStringLiteral("stop.bin")));
    // The limit is still on here, so keep.bin stays listed while stop.bin disappears. That tells a
    // stopped job from one that simply finished.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return transferring() == QStringList { QStringLiteral("keep.bin") }; }, 60000));
    // Lets the sibling finish quickly, within the 60 seconds waitFor allows. The guard turning the
    // limit off once more changes nothing.
    limitRate(QStringLiteral("off"));
    ASSERT_TRUE(waitFor(run));

    // A cancelled item does not change the text of the batch's end.
    EXPECT_EQ(run.result(), QStringLiteral("Uploads have finished"));
    EXPECT_EQ(itemNamed(QStringLiteral("keep.bin"))->status, TransferQueueStatus::completed);
    EXPECT_EQ(itemNamed(QStringLiteral("stop.bin"))->status, TransferQueueStatus::canceled);
    EXPECT_EQ(QFileInfo(remoteFolder + QStringLiteral("/pair/keep.bin")).size(), 2 * 1024 * 1024);
}

// "Download (zip)" of a folder of an rclone profile packs the files below it, listed through the
// bridge, named relative to the open page.
TEST_F(RcloneProfileTransfers, ZipOfAFolderHoldsTheFilesBelowIt)
{
    writeFile(remoteFolder + QStringLiteral("/docs/a.txt"), "alpha");
    writeFile(remoteFolder + QStringLiteral("/docs/sub/b.txt"), "bravo");
    // Lies outside the chosen folder, so it must not turn up among the expanded entries.
    writeFile(remoteFolder + QStringLiteral("/elsewhere.txt"), "other");
    FileEntry folderEntry;
    folderEntry.id = QStringLiteral("docs");
    folderEntry.filePath = QStringLiteral("docs");
    folderEntry.name = QStringLiteral("docs");
    folderEntry.type = QStringLiteral("folder");
    StorageOperations operations;
    QFuture<FileEntryList> expanded
        = expandEntriesForZip(operations, *profiles.current(), { makeFileEntry(std::move(folderEntry)) });
    ASSERT_TRUE(waitFor(expanded));
    // Just a.txt and sub/b.txt count: the folder docs/sub gets no entry of its own.
    ASSERT_EQ(expanded.result().size(), 2);

    ZipDownloadOptions options;
    options.targetFolder = makeTempDir(QStringLiteral("Downloads"));
    options.nowMs = [] { return qint64(1700000000123); };
    QFuture<std::optional<QString>> zipped = downloadEntriesAsZip(manager, expanded.result(), options, {});
    ASSERT_TRUE(waitFor(zipped));
    ASSERT_TRUE(zipped.result().has_value());
    // Python's zipfile reads the archive, so the check does not depend on our own zip code.
    // Sorting the names makes the order in the archive irrelevant.
    const ProcessResult listed = runProcess(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\n"
                           "print(sorted(z.namelist()), z.read('docs/sub/b.txt'))"),
            *zipped.result() });
    // This is how Python prints a list followed by a bytes value. The names begin with docs/
    // because the page is the one that holds the folder.
    EXPECT_EQ(listed.out.trimmed(), QByteArray("['docs/a.txt', 'docs/sub/b.txt'] b'bravo'"))
        << listed.err.constData();
}

// On an rclone profile the thumbnail's entry is what the remote says it stored (its path and
// size).
TEST_F(RcloneProfileTransfers, TheThumbnailUsesTheRemotesRecordOfTheUpload)
{
    // Guards the captured entry, whichever thread the manager calls the maker on. The maker refers
    // to both locals, so it must not be called after the test ends.
    QMutex lock;
    std::optional<FileEntry> seen;
    UploadThumbnailMaker maker;
    maker.canMake = [](const QString &extension) { return extension == QStringLiteral("png"); };
    maker.make = [&](const StorageProfile &, const FileEntry &entry, const QString &, bool) {
        QMutexLocker locked(&lock);
        seen = entry;
    };
    manager.setThumbnailMaker(maker);
    const QByteArray data = patternBytes(3000, 2);
    const QString path = folder + QStringLiteral("/shot.png");
    writeFile(path, data);
    QFuture<QString> run = enqueueUploadSources(
        manager, { UploadSource { path, QStringLiteral("shot.png"), data.size(), QStringLiteral("pics") } });
    ASSERT_TRUE(waitFor(run));
    EXPECT_EQ(run.result(), QStringLiteral("Uploads have finished"));
    QMutexLocker locked(&lock);
    // There is no further wait here: the maker must have been called by the time the batch's
    // future finishes.
    ASSERT_TRUE(seen);
    // The id is the full path from the remote's root, prefix included, while the display name is
    // the last segment.
    EXPECT_EQ(seen->id, QStringLiteral("pics/shot.png"));
    EXPECT_EQ(seen->file_size, data.size());
    EXPECT_EQ(seen->displayName(), QStringLiteral("shot.png"));
}
