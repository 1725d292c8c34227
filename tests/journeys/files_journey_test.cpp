// Journey 2: on a versioned bucket of Swift's S3 layer, by pointer: a new folder, a file uploaded
// through the file dialog, renamed, moved into the folder, deleted, restored from the trash and
// downloaded to a local folder. awscli checks each step, cmp the bytes.
#include "journey_app.h"
#include "journey_steps.h"
#include "journey_steps_files.h"

#include "support/shared_peer.h"
#include "support/swift_peer.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

TEST(Journeys, FilesOnAVersionedBucketByPointer)
{
    SwiftS3Peer &peer = sharedPeer<SwiftS3Peer>();
    const QString bucket = createVersionedBucket(peer, QStringLiteral("files"));
    const QString local = makeLocalFile(QStringLiteral("report.bin"), 150 * 1024);
    const QString downloads = makeTempDir(QStringLiteral("downloads"));

    JourneyApp app;
    ASSERT_TRUE(connectS3FromFirstScreen(app, peer, bucket));

    // A new folder from the "+" menu: its placeholder object.
    ASSERT_TRUE(app.click(QStringLiteral("Upload or create file/folder")));
    ASSERT_TRUE(app.chooseMenuItem(QStringLiteral("New folder")));
    ASSERT_TRUE(app.type(QStringLiteral("New name"), QStringLiteral("docs")));
    ASSERT_TRUE(clickButton(app, QStringLiteral("Create")));
    EXPECT_TRUE(app.waitFor([] { return !shownDialog(QStringLiteral("Create folder")); }));
    ASSERT_TRUE(waitForListing(app, { QStringLiteral("docs") }));
    ASSERT_TRUE(waitForAwsKeys(peer, bucket, { QStringLiteral("docs/.blank") }));

    // A file through the file dialog.
    ASSERT_TRUE(app.click(QStringLiteral("Upload or create file/folder")));
    ASSERT_TRUE(app.chooseMenuItem(QStringLiteral("Upload files")));
    ASSERT_TRUE(app.acceptFileDialog(local));
    ASSERT_TRUE(waitForListing(app, { QStringLiteral("docs"), QStringLiteral("report.bin") }));
    ASSERT_TRUE(
        waitForAwsKeys(peer, bucket, { QStringLiteral("docs/.blank"), QStringLiteral("report.bin") }));
    EXPECT_TRUE(sameFiles(local, awsDownload(peer, bucket, QStringLiteral("report.bin"))));

    // Renamed from its row's actions.
    ASSERT_TRUE(app.openRowActions(QStringLiteral("report.bin")));
    ASSERT_TRUE(clickButton(app, QStringLiteral("Rename")));
    ASSERT_TRUE(app.type(QStringLiteral("New name"), QStringLiteral("summary.bin")));
    ASSERT_TRUE(clickButton(app, QStringLiteral("Rename")));
    ASSERT_TRUE(waitForListing(app, { QStringLiteral("docs"), QStringLiteral("summary.bin") }));
    ASSERT_TRUE(
        waitForAwsKeys(peer, bucket, { QStringLiteral("docs/.blank"), QStringLiteral("summary.bin") }));

    // Moved into the folder: "Move / Copy", walk into it, "MOVE HERE".
    ASSERT_TRUE(app.openRowActions(QStringLiteral("summary.bin")));
    ASSERT_TRUE(clickButton(app, QStringLiteral("Move / Copy")));
    ASSERT_TRUE(app.clickRow(QStringLiteral("Entries"), QStringLiteral("docs")));
    ASSERT_TRUE(app.waitFor([&] { return app.location().startsWith(QLatin1String("/folder/")); }));
    ASSERT_TRUE(clickButton(app, QStringLiteral("MOVE HERE")));
    // The target mode ends once the move is done.
    ASSERT_TRUE(app.waitFor([&] { return !app.find<QAbstractButton>(QStringLiteral("MOVE HERE"), 0); }));
    ASSERT_TRUE(waitForListing(app, { QStringLiteral("summary.bin") }));
    ASSERT_TRUE(
        waitForAwsKeys(peer, bucket, { QStringLiteral("docs/.blank"), QStringLiteral("docs/summary.bin") }));

    // Deleted: on a versioned bucket a delete marker hides it.
    ASSERT_TRUE(app.openRowActions(QStringLiteral("summary.bin")));
    ASSERT_TRUE(clickButton(app, QStringLiteral("Delete")));
    ASSERT_TRUE(clickButton(app, QStringLiteral("Delete")));
    ASSERT_TRUE(waitForListing(app, {}));
    ASSERT_TRUE(waitForAwsKeys(peer, bucket, { QStringLiteral("docs/.blank") }));
    const QList<AwsVersion> versions = awsVersions(peer, bucket, QStringLiteral("docs/summary.bin"));
    EXPECT_TRUE(std::any_of(versions.begin(), versions.end(),
        [](const AwsVersion &version) { return version.deleteMarker && version.latest; }));

    // Restored from the trash.
    ASSERT_TRUE(app.click(QStringLiteral("Trash")));
    ASSERT_TRUE(app.waitFor([&] { return app.location() == QLatin1String("/trash"); }));
    ASSERT_TRUE(app.openRowActions(QStringLiteral("summary.bin")));
    ASSERT_TRUE(clickButton(app, QStringLiteral("Restore")));
    EXPECT_TRUE(waitForListing(app, {}));
    ASSERT_TRUE(
        waitForAwsKeys(peer, bucket, { QStringLiteral("docs/.blank"), QStringLiteral("docs/summary.bin") }));
    EXPECT_TRUE(sameFiles(local, awsDownload(peer, bucket, QStringLiteral("docs/summary.bin"))));

    // Downloaded from its folder into a local folder chosen in the file dialog.
    ASSERT_TRUE(app.click(QStringLiteral("Files")));
    ASSERT_TRUE(app.waitFor([&] { return app.location() == QLatin1String("/"); }));
    ASSERT_TRUE(app.clickRow(QStringLiteral("Entries"), QStringLiteral("docs")));
    ASSERT_TRUE(waitForListing(app, { QStringLiteral("summary.bin") }));
    ASSERT_TRUE(app.openRowActions(QStringLiteral("summary.bin")));
    ASSERT_TRUE(clickButton(app, QStringLiteral("Download")));
    ASSERT_TRUE(app.acceptFileDialog(downloads));
    const QString downloaded = downloads + QStringLiteral("/summary.bin");
    ASSERT_TRUE(app.waitFor([&] { return QFileInfo(downloaded).size() == QFileInfo(local).size(); }));
    EXPECT_TRUE(sameFiles(local, downloaded));
}
