// Folder usage and folder expansion, over s3rver and over an rclone profile, checked against
// `rclone size --json` of the same tree.
#include "browser/listings/folder_contents.h"
#include "browser/operations/storage_operations.h"
#include "browser_test_util.h"
#include "rclone/rclone_test_remotes.h"
#include "support/s3rver_peer.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Four of the five keys lie below tree. The key lengths are 10, 14, 17, 17 and 7, which bodyOf
// turns into sizes, so tree holds 58 * 37 = 2146 bytes and the whole set 2405.
const QStringList kTree { QStringLiteral("tree/a.txt"), QStringLiteral("tree/sub/b.bin"),
    QStringLiteral("tree/sub/deeper/c"), QStringLiteral("tree/empty/.blank"), QStringLiteral("other/x") };

// The size follows from the key, so a test can work out what a listing must report without storing
// it: tree/a.txt has 10 characters and gets 370 bytes.
QByteArray bodyOf(const QString &key)
{
    return QByteArray(int(key.size() * 37), 'k');
}

// {bytes, count} as `rclone size --json` reports them.
QPair<qint64, qint64> rcloneSize(const RcloneCli &cli, const QString &path)
{
    // Output that is not JSON parses to an empty object and both values become 0, so a failed run
    // cannot match a tree that has files.
    const QJsonObject size = QJsonDocument::fromJson(cli.run({ QStringLiteral("size"), QStringLiteral("--json"), path }).out).object();
    return { qint64(size.value(QStringLiteral("bytes")).toDouble()), qint64(size.value(QStringLiteral("count")).toDouble()) };
}

QStringList idsOf(const FileEntryList &entries)
{
    QStringList ids;
    for (const FileEntryPtr &e : entries)
        ids.append(e->id);
    return ids;
}

// The name stays unset, and the key goes in unchanged, so a caller can pass it with or without a
// trailing slash.
FileEntryPtr folderEntry(const QString &key)
{
    FileEntry e;
    e.id = key;
    e.filePath = key;
    e.type = QStringLiteral("folder");
    return makeFileEntry(std::move(e));
}

} // namespace

TEST(FolderContents, S3UsageMatchesRcloneSizeAndFoldersExpandToTheirFiles)
{
    auto &peer = S3rverPeer::shared();
    const QString bucket = peer.createUniqueBucket(QStringLiteral("usage"));
    for (const QString &key : kTree)
        clientFor(peer.access()).putObject(bucket, key, bodyOf(key));
    // Folder markers count as folders and not as files, as `rclone size` counts them.
    clientFor(peer.access()).putObject(bucket, QStringLiteral("tree/"), {});
    // This marker has no file below it, so the folder count of 4 is reached only if the marker
    // itself makes a folder. The tree/ marker is the prefix being measured and adds none.
    clientFor(peer.access()).putObject(bucket, QStringLiteral("tree/marked/"), {});
    StorageOperations operations;
    const StorageProfile profile = peerProfile(peer.access(), bucket);

    const QString configPath = makeTempDir(QStringLiteral("rclone")) + QStringLiteral("/rclone.conf");
    writeFile(configPath,
        QStringLiteral("[store]\ntype = s3\nprovider = Other\naccess_key_id = %1\nsecret_access_key = %2\n"
                       "endpoint = %3\nregion = us-east-1\nforce_path_style = true\n")
            .arg(peer.accessKey(), peer.secretKey(), peer.endpoint())
            .toUtf8());
    const RcloneCli cli(configPath);
    // The empty prefix measures the whole bucket, which adds other/x and its 259 bytes to what
    // tree gives.
    for (const QString &prefix : { QStringLiteral("tree"), QString() }) {
        SCOPED_TRACE(prefix.toStdString());
        const StorageUsageStats stats = computeFolderUsageStats(operations, profile, prefix);
        const auto [bytes, count] = rcloneSize(cli, QStringLiteral("store:") + bucket + QLatin1Char('/') + prefix);
        EXPECT_EQ(stats.usedBytes, bytes);
        EXPECT_EQ(stats.fileCount, count);
        EXPECT_EQ(stats.versionsBytes, 0);
        EXPECT_EQ(stats.deletedCount, 0);
    }
    // sub, sub/deeper, empty, marked
    EXPECT_EQ(computeFolderUsageStats(operations, profile, QStringLiteral("tree")).folderCount, 4);

    FileEntry file;
    file.id = QStringLiteral("other/x");
    // One call mixes a folder with files, a plain file and a folder without keys. The file passes
    // through in its place after the files of tree, and the last folder adds nothing.
    // tree/empty/.blank is missing from the result although the usage above counted it as a file.
    const FileEntryList expanded = expandFoldersToFileEntries(
        operations, profile, { folderEntry(QStringLiteral("tree")), makeFileEntry(file), folderEntry(QStringLiteral("empty-none/")) });
    EXPECT_EQ(idsOf(expanded),
        (QStringList { QStringLiteral("tree/a.txt"), QStringLiteral("tree/sub/b.bin"), QStringLiteral("tree/sub/deeper/c"),
            QStringLiteral("other/x") }));
    EXPECT_EQ(expanded[1]->name, QStringLiteral("b.bin"));
    EXPECT_EQ(expanded[1]->file_size, bodyOf(QStringLiteral("tree/sub/b.bin")).size());
    EXPECT_EQ(expanded[1]->type, QStringLiteral("file"));
}

TEST(FolderContents, EmptyBucketIsAllZeros)
{
    auto &peer = S3rverPeer::shared();
    StorageOperations operations;
    // Without a prefix argument the whole bucket is measured. Comparing the complete struct also
    // covers the fields that the other tests do not read.
    const StorageUsageStats stats
        = computeFolderUsageStats(operations, peerProfile(peer.access(), peer.createUniqueBucket(QStringLiteral("empty"))));
    EXPECT_EQ(stats, (StorageUsageStats { 0, 0, 0, 0, 0, 0, 0, 0 }));
}

TEST(FolderContents, RcloneProfilesCountAndExpandLikeS3)
{
    const QString folder = makeFolderRemote(QStringLiteral("usage"));
    for (const QString &key : kTree)
        writeFile(folder + QLatin1Char('/') + key, bodyOf(key));
    StorageProfile profile;
    profile.rcloneRemoteName = QStringLiteral("usage");
    StorageOperations operations;
    const StorageUsageStats stats = computeFolderUsageStats(operations, profile, QStringLiteral("tree"));
    const auto [bytes, count] = rcloneSize(daemonCli(), QStringLiteral("usage:tree"));
    EXPECT_EQ(stats.usedBytes, bytes);
    EXPECT_EQ(stats.fileCount, count);
    // This tree has no marked folder, so sub, sub/deeper and empty remain.
    EXPECT_EQ(stats.folderCount, 3);

    QStringList expanded = idsOf(expandFoldersToFileEntries(operations, profile, { folderEntry(QStringLiteral("tree")) }));
    // The order of an rclone expansion is not part of the check, so the ids are sorted first.
    // Unlike the S3 expansion, this one keeps tree/empty/.blank.
    expanded.sort();
    EXPECT_EQ(expanded,
        (QStringList { QStringLiteral("tree/a.txt"), QStringLiteral("tree/empty/.blank"), QStringLiteral("tree/sub/b.bin"),
            QStringLiteral("tree/sub/deeper/c") }));
}
