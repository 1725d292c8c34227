/*
 * Checks how transfer requests are turned into rclone remote-control calls, without starting any
 * of them. rcloneTransferCommand picks a method from the kind and the entry type and builds the
 * JSON arguments, while rcloneBisyncArguments builds the arguments of a two-way sync. The tests
 * look at the returned values, so they need no daemon and no files. File jobs and folder jobs take
 * different argument shapes, and much of the checking is about which members are present, null or
 * absent.
 */
#include "rclone/daemon/rclone_error.h"
#include "rclone/operations/rclone_transfer_job.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace halvane;

TEST(RcloneTransferCommand, MethodFollowsKindAndEntryType)
{
    struct Case
    {
        const char *kind;
        bool directory;
        const char *method;
    };
    // The method depends on both columns: copy gives operations/copyfile for a file and sync/copy
    // for a folder. There is no row for sync of a file, since that pair is refused.
    const Case cases[] = {
        { "rename", false, "operations/movefile" },
        { "rename", true, "sync/move" },
        { "move", false, "operations/movefile" },
        { "move", true, "sync/move" },
        { "copy", false, "operations/copyfile" },
        { "copy", true, "sync/copy" },
        { "upload", false, "operations/copyfile" },
        { "upload", true, "sync/copy" },
        { "sync", true, "sync/sync" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(rcloneTransferCommand("a", "x", "b", "y", c.kind, c.directory, "g", std::nullopt).method,
            c.method)
            << c.kind << c.directory;
        // The overload taking the enum has to choose the same method as the one taking the name.
        const auto kind = enumFromName<EntryOperationKind>(QString::fromLatin1(c.kind));
        EXPECT_EQ(
            rcloneTransferCommand("a", "x", "b", "y", kind, c.directory, "g", std::nullopt).method, c.method);
    }
}

TEST(RcloneTransferCommand, SyncOfAFileAndUnknownKindsAreRefused)
{
    // Caught by hand because the message text is compared too; FAIL covers the case that nothing
    // is thrown.
    try {
        rcloneTransferCommand("a", "f.txt", "b", "g.txt", "sync", false, "g", std::nullopt);
        FAIL();
    } catch (const RcloneError &error) {
        EXPECT_EQ(error.message(),
            "Sync mode is only available for directories. Src: f.txt, dst: g.txt. "
            "This issue shouldn't happen. Please contact support");
    }
    // The directory flag is true, so the refusal comes from the unknown kind and not from the rule
    // about files.
    EXPECT_THROW(rcloneTransferCommand("a", "x", "b", "y", "delete", true, "g", std::nullopt), RcloneError);
}

TEST(RcloneTransferCommand, FileJobsNameBothSidesAndCarryNoConfigOrFilter)
{
    // One remote is given without its colon and one with it; both have to end up as "work:". The
    // comparison covers the whole object, so the filter passed in must not appear.
    const RcloneCommand command = rcloneTransferCommand("work", "docs/a.txt", "work:", "docs/b.txt", "rename",
        false, "grp", QJsonObject { { "FilterRule", QJsonArray { "+ *" } } });
    EXPECT_EQ(command.args,
        (QJsonObject { { "srcFs", "work:" }, { "srcRemote", "docs/a.txt" }, { "dstFs", "work:" },
            { "dstRemote", "docs/b.txt" }, { "_group", "grp" } }));
}

TEST(RcloneTransferCommand, FolderJobsCarryTuningAndFilterOrNull)
{
    const RcloneCommand without
        = rcloneTransferCommand("src", "a/b", "/local", "/c", "copy", true, "g", std::nullopt);
    // A remote name is joined to its path with a colon, giving src:a/b, while a base that starts
    // with a slash is a local folder and gives /local/c.
    EXPECT_EQ(without.args.value("srcFs").toString(), "src:a/b");
    EXPECT_EQ(without.args.value("dstFs").toString(), "/local/c");
    // Without a filter the member is still sent, as an explicit null.
    EXPECT_TRUE(without.args.contains("_filter"));
    EXPECT_TRUE(without.args.value("_filter").isNull());
    EXPECT_TRUE(without.args.value("createEmptySrcDirs").toBool());
    const QJsonObject config = without.args.value("_config").toObject();
    for (const char *key :
        { "MultiThreadStreams", "Transfers", "ModifyWindow", "UseListR", "UseServerModTime", "UpdateOlder" })
        EXPECT_TRUE(config.contains(key)) << key;

    const QJsonObject filter { { "FilterRule", QJsonArray { "- *.tmp" } } };
    EXPECT_EQ(
        rcloneTransferCommand("s", "", "d", "", "sync", true, "g", filter).args.value("_filter").toObject(),
        filter);
}

TEST(RcloneBisync, PathsAndOptionalMembers)
{
    RcloneBisyncRequest request;
    request.remote1 = "/";
    request.path1 = "/srv/x";
    request.remote2 = "a";
    request.path2 = "/b";
    request.group = "task";
    QJsonObject args = rcloneBisyncArguments(request);
    // A remote of "/" stands for the local file system, so path1 is used as it is, without a
    // doubled slash.
    EXPECT_EQ(args.value("path1").toString(), "/srv/x");
    EXPECT_EQ(args.value("path2").toString(), "a:/b");
    // Options that were never set are left out, not sent as false or 0.
    for (const char *key : { "resync", "resilient", "maxDelete", "_filter" })
        EXPECT_FALSE(args.contains(key)) << key;
    EXPECT_FALSE(args.value("_config").toObject().contains("UpdateOlder"));

    request.remote1 = "a:";
    request.path1 = "x//y";
    request.resync = true;
    request.resilient = false;
    request.maxDelete = 25;
    request.filter = QJsonObject { { "FilterRule", QJsonArray { "+ *.md" } } };
    args = rcloneBisyncArguments(request);
    // The colon already in "a:" is not doubled, and the double slash inside the path is kept.
    EXPECT_EQ(args.value("path1").toString(), "a:x//y");
    EXPECT_TRUE(args.value("resync").toBool());
    EXPECT_FALSE(args.value("resilient").toBool());
    EXPECT_EQ(args.value("maxDelete").toInt(), 25);
    EXPECT_TRUE(args.contains("_filter"));

    request.remote1 = "a:/";
    request.path1 = "/b";
    EXPECT_EQ(rcloneBisyncArguments(request).value("path1").toString(), "a://b");
}
