// Sync through the assembled window: from the drawer's "Sync", a one-way task from a local folder
// to a folder of the S3 connection, made in the editor with its two pickers; saving runs it.
// Then the editor turns it two-way, the card's "Force resync" makes rclone's first two-way run,
// a file changes on each side (and one is deleted), and a run started from the card brings both
// sides together.
// Checked with the rclone command line over a configuration of its own.
#include "journey_app.h"
#include "journey_steps.h"
#include "journey_steps_sync.h"

#include "support/rclone_cli.h"
#include "support/s3rver_peer.h"
#include "support/test_env.h"

#include "shell/ui/window/app_drawer.h"
#include "shell/ui/window/root_window.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// A bisync listing of rclone's left in the home (its work folder): a two-way run went through.
bool bisyncListingIn(const QString &home)
{
    QDirIterator it(
        home, { QStringLiteral("*.path1.lst") }, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    return it.hasNext();
}

QStringList fileNames(const RcloneCli &cli, const QString &path)
{
    QStringList names;
    for (const QJsonValue &entry : cli.lsjson(path, { QStringLiteral("-R"), QStringLiteral("--files-only") }))
        names << entry.toObject().value(QStringLiteral("Path")).toString();
    names.sort();
    return names;
}

} // namespace

TEST(Journeys, SyncALocalFolderToS3OneWayThenTwoWay)
{
    qunsetenv("AWS_CA_BUNDLE");
    S3rverPeer &peer = S3rverPeer::shared();
    const QString bucket = peer.createUniqueBucket(QStringLiteral("sync"));
    const QString configPath = makeTempDir(QStringLiteral("rclone")) + QStringLiteral("/check.conf");
    writeFile(configPath,
        QStringLiteral("[store]\ntype = s3\nprovider = Other\naccess_key_id = %1\nsecret_access_key = %2\n"
                       "endpoint = %3\nregion = us-east-1\nforce_path_style = true\n")
            .arg(peer.accessKey(), peer.secretKey(), peer.endpoint())
            .toUtf8());
    const RcloneCli cli(configPath);
    const QString remote = QStringLiteral("store:") + bucket + QStringLiteral("/docs");
    const QString local = makeTempDir(QStringLiteral("docs"));
    writeFile(local + QStringLiteral("/a.txt"), "alpha");
    writeFile(local + QStringLiteral("/sub/b.txt"), "beta");

    // The destination folder exists in the bucket (a placeholder file keeps it).
    ASSERT_EQ(cli.run({ QStringLiteral("touch"), remote + QStringLiteral("/.keep") }).exitCode, 0);

    JourneyApp app;
    ASSERT_TRUE(connectS3FromFirstScreen(app, peer, bucket));
    ASSERT_TRUE(app.waitFor([&] { return app.window().drawer()->isVisible(); }));
    ASSERT_TRUE(openFromDrawer(app, QStringLiteral("Sync"), QStringLiteral("/sync")));

    // The editor: "Local" source through the folder dialog, "Remote" destination through the picker.
    ASSERT_TRUE(app.click(QStringLiteral("Configure new sync")));
    ASSERT_TRUE(app.find(QStringLiteral("Configure sync")));
    ASSERT_TRUE(app.click(QStringLiteral("Source local")));
    ASSERT_TRUE(chooseInFileDialog(app, local));
    ASSERT_FALSE(shownLabel(app, [&](const QString &text) { return text == local; }).isEmpty());
    ASSERT_TRUE(app.click(QStringLiteral("Destination remote")));
    ASSERT_TRUE(pickRemoteFolderInTree(app, { bucket, QStringLiteral("docs") }));
    const QString destination
        = shownLabel(app, [&](const QString &text) { return text.endsWith(QStringLiteral(":docs")); });
    ASSERT_FALSE(destination.isEmpty()) << "the picked folder is not shown";
    ASSERT_TRUE(app.click(QStringLiteral("Save")));

    // Saving a new task runs it once: the files are at the destination.
    QStringList atS3;
    EXPECT_TRUE(app.waitFor([&] {
        atS3 = fileNames(cli, remote);
        return atS3.contains(QStringLiteral("a.txt")) && atS3.contains(QStringLiteral("sub/b.txt"));
    })) << atS3.join(u',').toStdString();
    EXPECT_EQ(cli.cat(remote + QStringLiteral("/sub/b.txt")), QByteArray("beta"));

    // The card's Modify: the same task becomes two-way.
    ASSERT_TRUE(app.click(QStringLiteral("Modify")));
    ASSERT_TRUE(app.find(QStringLiteral("Configure sync")));
    ASSERT_TRUE(chooseComboItem(app, QStringLiteral("Mode"), QStringLiteral("Two-way")));
    ASSERT_TRUE(app.click(QStringLiteral("Save")));
    ASSERT_TRUE(app.waitFor([&] { return !app.find(QStringLiteral("Configure sync"), 0); }));
    // rclone's first two-way run is the card's "Force resync" (shown for two-way tasks only).
    ASSERT_TRUE(app.click(QStringLiteral("Force resync")));
    ASSERT_TRUE(confirmDialogTitled(app, QStringLiteral("Force resync")));
    const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
    ASSERT_TRUE(app.waitFor([&] {
        auto *resync = app.find(QStringLiteral("Force resync"), 1000);
        return bisyncListingIn(home) && resync && resync->isEnabled();
    })) << "the resync run did not end";

    // A change on each side, then a run from the card: Stop, Start, "Now".
    writeFile(local + QStringLiteral("/from-local.txt"), "L");
    writeFile(local + QStringLiteral("/a.txt"), "alpha, changed here");
    ASSERT_EQ(cli.run({ QStringLiteral("copyto"), local + QStringLiteral("/sub/b.txt"),
                          remote + QStringLiteral("/from-s3.txt") })
                  .exitCode,
        0);
    // A deletion too: a plain two-way run carries it over, where a resync would bring the file back.
    ASSERT_TRUE(QFile::remove(local + QStringLiteral("/sub/b.txt")));
    ASSERT_TRUE(app.click(QStringLiteral("Stop")));
    ASSERT_TRUE(app.click(QStringLiteral("Start")));
    ASSERT_TRUE(confirmDialogTitled(app, QStringLiteral("Start syncing")));
    EXPECT_TRUE(app.waitFor([&] {
        const QStringList names = fileNames(cli, remote);
        return QFileInfo::exists(local + QStringLiteral("/from-s3.txt"))
            && names.contains(QStringLiteral("from-local.txt"))
            && !names.contains(QStringLiteral("sub/b.txt"));
    }));
    EXPECT_TRUE(app.waitFor([&] { return cli.same(local, remote); }));
    EXPECT_EQ(cli.cat(remote + QStringLiteral("/a.txt")), QByteArray("alpha, changed here"));
    EXPECT_EQ(readFile(local + QStringLiteral("/from-s3.txt")), QByteArray("beta"));
    EXPECT_FALSE(QFileInfo::exists(local + QStringLiteral("/sub/b.txt")));
    // The run ends on the card too.
    EXPECT_TRUE(app.waitFor([&] {
        auto *resync = app.find(QStringLiteral("Force resync"), 1000);
        return resync && resync->isEnabled();
    }));
}
