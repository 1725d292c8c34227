// The bucket-wide jobs and checks of the profile settings against real peers: Swift's S3 layer
// for versions and multipart uploads (left behind by awscli), s3rver for CORS (checked with curl).
#include "s3/checks/bucket_cors.h"
#include "settings/cleanup_jobs.h"
#include "settings/profile_actions.h"
#include "settings/versioning_option.h"

#include "core/util/await_future.h"
#include "profiles/endpoint_parser.h"
#include "s3/peer_client.h"
#include "support/aws_cli.h"
#include "support/fake_clock.h"
#include "support/s3rver_peer.h"
#include "support/swift_peer.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

StorageProfile profileOn(const S3Peer &peer, const QString &bucket)
{
    StorageProfile p(bucket, peer.accessKey(), peer.secretKey(), peer.endpoint());
    p.region = peer.region();
    return parseEndpointIntoProfile(p);
}

QJsonObject awsJson(const S3Peer &peer, const QStringList &args)
{
    const ProcessResult result = runAws(peer, args);
    EXPECT_EQ(result.exitCode, 0) << result.err.constData();
    return QJsonDocument::fromJson(result.out).object();
}

int pendingUploads(const S3Peer &peer, const QString &bucket)
{
    return int(awsJson(peer,
        { QStringLiteral("s3api"), QStringLiteral("list-multipart-uploads"), QStringLiteral("--bucket"),
            bucket })
                   .value(QStringLiteral("Uploads"))
                   .toArray()
                   .size());
}

} // namespace

TEST(SwiftBucketJobs, UnfinishedUploadsLeftByAwscliAreAbortedAndCounted)
{
    SwiftS3Peer &peer = SwiftS3Peer::shared();
    const QString bucket = peer.createUniqueBucket(QStringLiteral("mpu"));
    for (const char *key : { "top.bin", "folder/inner.bin", "folder/deeper/again.bin" }) {
        awsJson(peer,
            { QStringLiteral("s3api"), QStringLiteral("create-multipart-upload"), QStringLiteral("--bucket"),
                bucket, QStringLiteral("--key"), QString::fromLatin1(key) });
    }
    ASSERT_EQ(pendingUploads(peer, bucket), 3);
    const S3Client client = clientFor(peer.access());
    EXPECT_EQ(abortAllMultipartUploads(client, bucket), 3);
    EXPECT_EQ(pendingUploads(peer, bucket), 0);
    EXPECT_EQ(abortAllMultipartUploads(client, bucket), 0);
}

TEST(SwiftBucketJobs, OnlyTheLatestVersionOfEachObjectStays)
{
    SwiftS3Peer &peer = SwiftS3Peer::shared();
    const QString bucket = peer.createUniqueBucket(QStringLiteral("ver"));
    const S3Client client = clientFor(peer.access());
    EXPECT_EQ(deleteAllNonLatestVersions(client, bucket), 0);
    client.setBucketVersioning(bucket, true);
    for (int i = 0; i < 3; ++i)
        client.putObject(
            bucket, QStringLiteral("docs/report.txt"), QByteArray("report ") + QByteArray::number(i));
    for (int i = 0; i < 2; ++i)
        client.putObject(bucket, QStringLiteral("photo.jpg"), QByteArray("photo ") + QByteArray::number(i));
    client.putObject(bucket, QStringLiteral("single.txt"), "only one");

    QList<int> progress;
    EXPECT_EQ(deleteAllNonLatestVersions(client, bucket, [&](int count) { progress << count; }), 3);
    EXPECT_EQ(progress, QList<int> { 3 });

    const QJsonObject left = awsJson(peer,
        { QStringLiteral("s3api"), QStringLiteral("list-object-versions"), QStringLiteral("--bucket"),
            bucket });
    QStringList keys;
    for (const QJsonValue &version : left.value(QStringLiteral("Versions")).toArray()) {
        EXPECT_TRUE(version[QStringLiteral("IsLatest")].toBool());
        keys << version[QStringLiteral("Key")].toString();
    }
    keys.sort();
    EXPECT_EQ(keys,
        (QStringList {
            QStringLiteral("docs/report.txt"), QStringLiteral("photo.jpg"), QStringLiteral("single.txt") }));
    EXPECT_EQ(client.getObject(bucket, QStringLiteral("docs/report.txt")), QByteArray("report 2"));
    EXPECT_EQ(deleteAllNonLatestVersions(client, bucket), 0);
}

TEST(SwiftBucketJobs, VersioningIsCheckedOnTheBucket)
{
    SwiftS3Peer &peer = SwiftS3Peer::shared();
    const QString enabled = peer.createUniqueBucket(QStringLiteral("von"));
    const QString suspended = peer.createUniqueBucket(QStringLiteral("voff"));
    const S3Client client = clientFor(peer.access());
    client.setBucketVersioning(enabled, true);
    client.setBucketVersioning(suspended, true);
    client.setBucketVersioning(suspended, false);
    EXPECT_EQ(awaitFuture(checkVersioningWithin(profileOn(peer, enabled))), true);
    EXPECT_EQ(awaitFuture(checkVersioningWithin(profileOn(peer, suspended))), false);
}

TEST(VersioningCheckTimeout, AServerThatNeverAnswersGivesDetectionFailedAfterFiveSeconds)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *socket = silent.nextPendingConnection())
            held << socket;
    });
    StorageProfile profile(QStringLiteral("bucket"), QStringLiteral("key"), QStringLiteral("secret"),
        QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
    profile.region = QStringLiteral("us-east-1");
    profile = parseEndpointIntoProfile(profile);

    FakeClock clock;
    const QFuture<std::optional<bool>> result = checkVersioningWithin(profile, clock);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !held.isEmpty(); }, 5000));
    clock.advance(std::chrono::milliseconds(4999));
    QCoreApplication::processEvents();
    EXPECT_FALSE(result.isFinished());
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(result.isFinished());
    EXPECT_EQ(result.result(), std::nullopt);
    EXPECT_EQ(versioningQuestion(result.result()).title, QStringLiteral("Detection failed"));
    // Ending the connection lets the abandoned request finish.
    qDeleteAll(held);
    silent.close();
}

TEST(S3rverBucketJobs, CorsSetUpAnswersTheWebAppsPreflight)
{
    S3rverPeer &peer = S3rverPeer::shared();
    const QString bucket = peer.createUniqueBucket(QStringLiteral("cors"));
    const auto preflight = [&](const QString &origin) {
        const ProcessResult result = runProcess(QStringLiteral("curl"),
            { QStringLiteral("-s"), QStringLiteral("-i"), QStringLiteral("-X"), QStringLiteral("OPTIONS"),
                QStringLiteral("-H"), QStringLiteral("Origin: ") + origin, QStringLiteral("-H"),
                QStringLiteral("Access-Control-Request-Method: PUT"),
                peer.endpoint() + u'/' + bucket + QStringLiteral("/folder/file.txt") });
        EXPECT_EQ(result.exitCode, 0);
        return QString::fromUtf8(result.out);
    };
    EXPECT_FALSE(preflight(QString::fromLatin1(kWebAppOrigin)).startsWith(QStringLiteral("HTTP/1.1 200")));

    awaitFuture(setUpCorsForProfile(profileOn(peer, bucket)));
    const QString allowed = preflight(QString::fromLatin1(kWebAppOrigin));
    EXPECT_TRUE(allowed.startsWith(QStringLiteral("HTTP/1.1 200"))) << allowed.toStdString();
    EXPECT_TRUE(allowed.contains(QStringLiteral("Access-Control-Allow-Methods:"), Qt::CaseInsensitive));
    EXPECT_TRUE(allowed.contains(QStringLiteral("PUT")));
    EXPECT_FALSE(
        preflight(QStringLiteral("https://elsewhere.example")).startsWith(QStringLiteral("HTTP/1.1 200")));
}

TEST(ProfileActions, FailuresReadWithoutTheClientPrefix)
{
    EXPECT_EQ(failedActionText(QStringLiteral("MinioError: Access Denied")),
        QStringLiteral("Failed: Access Denied"));
    EXPECT_EQ(failedActionText(QStringLiteral("timeout")), QStringLiteral("Failed: timeout"));
}
