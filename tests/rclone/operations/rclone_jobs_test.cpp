// Copy, move, rename and sync jobs against the real daemon, checked with the rclone command line.
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_error.h"
#include "rclone/operations/rclone_transfer_job.h"
#include "rclone_test_remotes.h"
#include "support/test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Two folder remotes, made once and shared by the whole suite. Files stay there from one test to
// the next, so each test works in folders of its own: f, tree, sync and mirror, bi.
class RcloneJobsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        left = makeFolderRemote(QStringLiteral("left"));
        right = makeFolderRemote(QStringLiteral("right"));
    }
    // Paths of the remotes' folders on disk, used to write and check files without rclone. The
    // jobs themselves address the remotes by the names "left" and "right".
    static inline QString left;
    static inline QString right;
};

// Runs one job to its end. waitForFinished() rethrows a stored error, so a failed job fails the
// calling test without a check of its own. The group name depends only on the kind and is reused,
// which works here because the jobs run one after another.
void runJob(const QString &src, const QString &srcPath, const QString &dst, const QString &dstPath,
    const QString &kind, bool directory, const std::optional<QJsonObject> &filter = std::nullopt)
{
    startRcloneTransferJob(src, srcPath, dst, dstPath, kind, directory, QStringLiteral("job-") + kind, filter)
        .waitForFinished();
}

} // namespace

TEST_F(RcloneJobsTest, FilesAreCopiedMovedAndRenamed)
{
    writeFile(left + QStringLiteral("/f/a.txt"), "alpha");
    runJob("left", "f/a.txt", "right", "copied/a.txt", "copy", false);
    EXPECT_EQ(daemonCli().cat(QStringLiteral("right:copied/a.txt")), QByteArray("alpha"));
    // A copy has to leave its source in place, and the rename below needs that file.
    EXPECT_TRUE(QFileInfo::exists(left + QStringLiteral("/f/a.txt")));

    runJob("left", "f/a.txt", "left", "f/renamed.txt", "rename", false);
    // The whole folder is listed, so this shows both the new name and the absence of the old one.
    EXPECT_EQ(daemonCli().listPaths(QStringLiteral("left:f")), QStringList { "renamed.txt" });

    runJob("left", "f/renamed.txt", "right", "moved.txt", "move", false);
    EXPECT_TRUE(daemonCli().listPaths(QStringLiteral("left:f")).isEmpty());
    EXPECT_EQ(daemonCli().cat(QStringLiteral("right:moved.txt")), QByteArray("alpha"));
}

TEST_F(RcloneJobsTest, FoldersAreCopiedAndMovedWithEmptyFolders)
{
    writeFile(left + QStringLiteral("/tree/one.txt"), "1");
    writeFile(left + QStringLiteral("/tree/sub/two.txt"), "2");
    // Holds no file, so it arrives at the other side only if the job creates empty folders too.
    QDir().mkpath(left + QStringLiteral("/tree/empty"));

    runJob("left", "tree", "right", "tree-copy", "upload", true);
    EXPECT_TRUE(daemonCli().same(QStringLiteral("left:tree"), QStringLiteral("right:tree-copy")));
    EXPECT_TRUE(QFileInfo(right + QStringLiteral("/tree-copy/empty")).isDir());

    // Source and target are on the same remote this time. left:tree is not touched and still
    // serves as the reference for the comparison below.
    runJob("right", "tree-copy", "right", "tree-moved", "move", true);
    EXPECT_FALSE(QFileInfo::exists(right + QStringLiteral("/tree-copy/one.txt")));
    EXPECT_TRUE(daemonCli().same(QStringLiteral("left:tree"), QStringLiteral("right:tree-moved")));
}

TEST_F(RcloneJobsTest, SyncHoldsItsFilterAndRemovesWhatTheSourceLacks)
{
    writeFile(left + QStringLiteral("/sync/keep.txt"), "k");
    writeFile(left + QStringLiteral("/sync/skip.tmp"), "t");
    writeFile(left + QStringLiteral("/sync/sub/deep.txt"), "d");
    writeFile(right + QStringLiteral("/mirror/stale.txt"), "s");
    writeFile(right + QStringLiteral("/mirror/kept.tmp"), "excluded files are not deleted");

    // rclone takes the first rule that matches. skip.tmp meets the exclusion and is not copied,
    // while keep.txt falls through to "+ **". On the target, stale.txt is included but missing
    // from the source, so it is deleted; kept.tmp is excluded and therefore left alone.
    const QJsonObject filter { { QStringLiteral("FilterRule"), QJsonArray { "- *.tmp", "+ **" } } };
    runJob("left", "sync", "right", "mirror", "sync", true, filter);
    EXPECT_EQ(daemonCli().listPaths(QStringLiteral("right:mirror")),
        (QStringList { "keep.txt", "kept.tmp", "sub", "sub/deep.txt" }));
}

TEST_F(RcloneJobsTest, TwoWaySyncCarriesChangesBothWays)
{
    writeFile(left + QStringLiteral("/bi/shared.txt"), "shared");
    QDir().mkpath(right + QStringLiteral("/bi"));

    RcloneBisyncRequest request;
    request.remote1 = "left";
    request.path1 = "bi";
    request.remote2 = "right";
    request.path2 = "bi";
    request.group = "bisync-1";
    // The first two-way run needs a resync to record the state of both sides. Later runs compare
    // against that record to tell what has changed where.
    request.resync = true;
    request.resilient = false;
    startRcloneBisync(request).waitForFinished();
    EXPECT_TRUE(daemonCli().same(QStringLiteral("left:bi"), QStringLiteral("right:bi")));

    writeFile(left + QStringLiteral("/bi/from-left.txt"), "L");
    writeFile(right + QStringLiteral("/bi/from-right.txt"), "R");
    writeFile(right + QStringLiteral("/bi/notes.md"), "filtered out");
    // From here on it is an ordinary run that relies on the record made above. The other fields of
    // the request are reused as they are.
    request.resync = std::nullopt;
    request.filter = QJsonObject { { QStringLiteral("FilterRule"), QJsonArray { "- *.md", "+ **" } } };
    startRcloneBisync(request).waitForFinished();
    // Each side's new file has crossed over, but notes.md was filtered out and must not show up on
    // the left.
    EXPECT_EQ(daemonCli().listPaths(QStringLiteral("left:bi")),
        (QStringList { "from-left.txt", "from-right.txt", "shared.txt" }));
    EXPECT_EQ(daemonCli().cat(QStringLiteral("right:bi/from-left.txt")), QByteArray("L"));
}

TEST_F(RcloneJobsTest, FailedJobsRaiseOnTheStartingSide)
{
    // The worker hands back the error; it is raised where the job was started.
    const RcloneRpcResult result = rcloneTransferJob(getRcloneBridge(), "left", "no/such/file.txt", "right",
        "x.txt", "copy", false, "fail-1", std::nullopt);
    // An ASSERT, because the next line reads the value inside the optional.
    ASSERT_TRUE(result.error.has_value());
    EXPECT_FALSE(result.error->isEmpty());
    EXPECT_THROW(raiseRcloneRpcError(result.error), RcloneError);

    // Through the starting call the same kind of failure is stored in the future and comes out of
    // waitForFinished().
    auto future = startRcloneTransferJob(
        "left", "no/such/folder", "right", "y", "sync", true, "fail-2", std::nullopt);
    EXPECT_THROW(future.waitForFinished(), RcloneError);
    // Here sync is combined with a single file instead of a folder. This failure too arrives
    // through the future and not from the starting call.
    auto refused
        = startRcloneTransferJob("left", "a.txt", "right", "b.txt", "sync", false, "fail-3", std::nullopt);
    EXPECT_THROW(refused.waitForFinished(), RcloneError);
}
