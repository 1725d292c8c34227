// Journey 3: a user opens a folder, goes back, opens another and goes back; a new folder and a
// move made afterwards land where the visible page is (not in a folder left behind), in the
// bucket as awscli lists it and in what each page shows.
#include "journey_app.h"
#include "journey_steps.h"
#include "journey_steps_nav.h"

#include "support/shared_peer.h"
#include "support/swift_peer.h"

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

TEST(Journeys, WorkAfterGoingBackLandsWhereTheVisiblePageIs)
{
    SwiftS3Peer &peer = sharedPeer<SwiftS3Peer>();
    const QString bucket = peer.createUniqueBucket(QStringLiteral("nav"));
    awsPutObjects(peer, bucket,
        { QStringLiteral("alpha/a.txt"), QStringLiteral("beta/b.txt"), QStringLiteral("notes.txt") });

    JourneyApp app;
    ASSERT_TRUE(acknowledgeSecureStorageNotice(app));
    ASSERT_TRUE(connectS3FromFirstScreen(app, peer, bucket));
    const QStringList root { QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("notes.txt") };
    ASSERT_TRUE(waitForListing(app, root));
    ASSERT_TRUE(openFolder(app, QStringLiteral("alpha"), { QStringLiteral("a.txt") }));
    ASSERT_TRUE(goBack(app, root));
    ASSERT_TRUE(openFolder(app, QStringLiteral("beta"), { QStringLiteral("b.txt") }));
    ASSERT_TRUE(goBack(app, root));

    // A new folder from the root's "+" menu: at the root, shown there without a refresh.
    ASSERT_TRUE(app.click(QStringLiteral("Upload or create file/folder")));
    app.answerText(QStringLiteral("New name"), QStringLiteral("gamma"), QStringLiteral("Create"));
    ASSERT_TRUE(app.chooseMenuItem(QStringLiteral("New folder")));
    ASSERT_TRUE(app.waitFor([&] { return app.answered(); }));
    const QStringList rootWithGamma = root + QStringList { QStringLiteral("gamma") };
    EXPECT_TRUE(waitForListing(app, rootWithGamma));
    // A folder is kept as its marker object.
    EXPECT_TRUE(
        app.waitFor([&] { return awsAllKeys(peer, bucket).contains(QStringLiteral("gamma/.blank")); }, 30000))
        << awsAllKeys(peer, bucket).join(u',').toStdString();

    // A move started in beta through the row's actions, confirmed at the root after "Back".
    ASSERT_TRUE(openFolder(app, QStringLiteral("beta"), { QStringLiteral("b.txt") }));
    ASSERT_TRUE(app.openRowActions(QStringLiteral("b.txt")));
    ASSERT_TRUE(app.click(QStringLiteral("Move / Copy")));
    ASSERT_TRUE(app.find(QStringLiteral("MOVE HERE")));
    ASSERT_TRUE(goBackByKey(app, rootWithGamma));
    ASSERT_TRUE(app.click(QStringLiteral("MOVE HERE")));
    const QStringList expectedKeys { QStringLiteral("alpha/a.txt"), QStringLiteral("b.txt"),
        QStringLiteral("gamma/.blank"), QStringLiteral("notes.txt") };
    QStringList keys;
    EXPECT_TRUE(app.waitFor(
        [&] {
            keys = awsAllKeys(peer, bucket);
            return keys == expectedKeys;
        },
        30000))
        << keys.join(u',').toStdString();
    EXPECT_TRUE(waitForListing(app, rootWithGamma + QStringList { QStringLiteral("b.txt") }));
    // The folder left behind shows it gone.
    EXPECT_TRUE(openFolder(app, QStringLiteral("beta"), {}));
    EXPECT_TRUE(waitForLabel(app, QStringLiteral("This folder is empty")));
    EXPECT_TRUE(app.listingNames().isEmpty()) << app.listingNames().join(u',').toStdString();
}
