// Journey 7: a hosted account with 2FA signs in from the first screen (e-mail, password, then an
// oathtool code on the MFA screen) and reaches the hosted storage's listing, which equals what
// `aws s3 ls` lists on the storage; a second start in the same home (the first torn down) signs in
// by itself with the stored session, whose keys the storage takes only while that session lives,
// and shows the listing again without a password or a code being sent.
#include "journey_app.h"
#include "journey_steps_hosted.h"

#include "support/aws_cli.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

TEST(Journeys, HostedSignInWithMfaReachesTheBucketAndASecondStartSignsInByItself)
{
    AuthStandInPeer peer({ .hostedStorage = true });
    useHostedStandIns(peer);
    const QString file = makeTempDir(QStringLiteral("put")) + QStringLiteral("/notes.txt");
    writeFile(file, "hosted notes\n");
    for (const QString &key : { QStringLiteral("notes.txt"), QStringLiteral("albums/summer.jpg") })
        ASSERT_EQ(
            runAws(peer.storageAccess(),
                { QStringLiteral("s3api"), QStringLiteral("put-object"), QStringLiteral("--bucket"),
                    QStringLiteral("bucket"), QStringLiteral("--key"), key, QStringLiteral("--body"), file })
                .exitCode,
            0);
    const QStringList expected = hostedRootNames(peer);
    ASSERT_EQ(expected, (QStringList { QStringLiteral("albums/"), QStringLiteral("notes.txt") }));
    const HostedAccount account = makeMfaAccount(peer, "journey7");
    const auto grants = [&](const QString &type) {
        qsizetype count = 0;
        for (const QJsonObject &request :
            authRequests(peer, QStringLiteral("POST"), QStringLiteral("/auth/v1/token")))
            count
                += request.value(QStringLiteral("query")).toString() == QStringLiteral("?grant_type=") + type;
        return count;
    };
    const auto verifications = [&] {
        qsizetype count = 0;
        for (const QJsonObject &request : peer.requests())
            count += request.value(QStringLiteral("path")).toString().endsWith(QLatin1String("/verify"))
                && request.value(QStringLiteral("path"))
                       .toString()
                       .startsWith(QLatin1String("/auth/v1/factors/"));
        return count;
    };
    ASSERT_EQ(grants(QStringLiteral("password")), 1);

    {
        JourneyApp app;
        ASSERT_TRUE(signInWithMfaFromFirstScreen(app, account));
        EXPECT_TRUE(hideStorageReadyNotice(app, 30000)) << "no storage-ready notice";
        QStringList shown;
        EXPECT_TRUE(listingShows(app, expected, &shown)) << shown.join(u',').toStdString();
        // One password sign-in and one MFA verification of the app's own, beside the set-up's.
        EXPECT_EQ(grants(QStringLiteral("password")), 2);
        EXPECT_EQ(verifications(), 2);
    }
    {
        JourneyApp again;
        // Signed in by itself: the listing comes without the sign-in screen.
        ASSERT_TRUE(again.waitFor([&] { return again.location() == QLatin1String("/"); }, 120000))
            << again.location().toStdString();
        QStringList shown;
        EXPECT_TRUE(listingShows(again, expected, &shown)) << shown.join(u',').toStdString();
        // Hidden once, the notice does not come again for this user.
        EXPECT_FALSE(hideStorageReadyNotice(again, 1000));
        // No password nor code was sent again.
        EXPECT_EQ(grants(QStringLiteral("password")), 2);
        EXPECT_EQ(verifications(), 2);
    }
}
