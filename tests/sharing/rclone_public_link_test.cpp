/*
 * Asks rclone for a public link to an object on a test S3 server and downloads it with a plain
 * HTTP request. The object is uploaded with the app's own client, then the same server is
 * registered as an rclone remote, since the link call addresses the object by remote name and
 * path. An unknown remote name must raise an error.
 */
#include "rclone/daemon/rclone_bridge.h"
#include "s3/requests/s3_client.h"
#include "sharing/direct_share_link.h"
#include "sharing/sharing_fixture.h"
#include "support/s3rver_peer.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

TEST(RclonePublicLink, AnS3RemotesLinkServesTheObjectForTheAskedTime)
{
    S3rverPeer &s3 = S3rverPeer::shared();
    const QString bucket = s3.createUniqueBucket(QStringLiteral("publiclink"));
    S3Client::fromProfile(sharingS3Profile(s3.access(), bucket))
        .putObject(bucket, QStringLiteral("a b.txt"), QByteArray("shared"));
    RcloneBridge &bridge = getRcloneBridge();
    callRcloneRpc(bridge, QStringLiteral("config/create"),
        QJsonObject { { "name", "shares3" }, { "type", "s3" },
            { "parameters",
                QJsonObject { { "provider", "Other" }, { "access_key_id", s3.accessKey() },
                    { "secret_access_key", s3.secretKey() }, { "endpoint", s3.endpoint() },
                    { "region", s3.region() }, { "force_path_style", true } } } });

    // The path starts with the bucket, because the remote covers the whole server. The space in
    // the key also checks that the returned URL is escaped well enough to fetch.
    const RcloneRpcResult reply = rclonePublicLink(
        bridge, QStringLiteral("shares3"), bucket + QStringLiteral("/a b.txt"), 3600, false);
    const QString url = reply.reply.value(QStringLiteral("url")).toString();
    ASSERT_FALSE(url.isEmpty());
    EXPECT_TRUE(url.contains(QStringLiteral("X-Amz-Expires=3600"))) << "the expiry reached rclone";
    const CurlReply fetched = curlGet(url);
    EXPECT_EQ(fetched.status, 200);
    EXPECT_EQ(fetched.body, QByteArray("shared"));

    // A missing object is the remote's error, raised.
    EXPECT_ANY_THROW(
        rclonePublicLink(bridge, QStringLiteral("nosuchremote"), QStringLiteral("x"), std::nullopt, false));
}
