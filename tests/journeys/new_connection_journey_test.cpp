// Journey 1: a new user connects an S3 bucket on Swift's S3 layer from the first screen, and the
// root listing shows what `aws s3 ls` lists.
#include "journey_app.h"
#include "journey_steps.h"

#include "support/aws_cli.h"
#include "support/shared_peer.h"
#include "support/swift_peer.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

TEST(Journeys, ANewS3ConnectionFromTheFirstScreenListsTheBucket)
{
    SwiftS3Peer &peer = sharedPeer<SwiftS3Peer>();
    const QString bucket = peer.createUniqueBucket(QStringLiteral("journey"));
    // One local file serves as the body of both objects, since only their names matter here.
    const QString file = makeTempDir(QStringLiteral("put")) + QStringLiteral("/notes.txt");
    writeFile(file, "first notes\n");
    for (const QString &key : { QStringLiteral("notes.txt"), QStringLiteral("photos/beach.jpg") })
        ASSERT_EQ(runAws(peer,
                      { QStringLiteral("s3api"), QStringLiteral("put-object"), QStringLiteral("--bucket"),
                          bucket, QStringLiteral("--key"), key, QStringLiteral("--body"), file })
                      .exitCode,
            0);

    JourneyApp app;
    ASSERT_TRUE(connectS3FromFirstScreen(app, peer, bucket));
    const QStringList expected = awsRootNames(peer, bucket);
    // Pins what the command line lists before the window is compared with it, so two empty
    // listings cannot pass as equal. "photos/beach.jpg" appears at the root only as "photos/".
    ASSERT_EQ(expected, (QStringList { QStringLiteral("notes.txt"), QStringLiteral("photos/") }));
    // Declared outside the wait so that a failure can print the names of the last poll.
    QStringList shown;
    const bool listed = app.waitFor([&] {
        shown = app.listingNames();
        // The window's "photos" becomes "photos/" to match the command line's form; after sorting,
        // the order in which the window shows its rows does not matter.
        for (QString &name : shown)
            if (name == QLatin1String("photos"))
                name += u'/';
        shown.sort();
        return shown == expected;
    });
    EXPECT_TRUE(listed) << shown.join(u',').toStdString();
}
