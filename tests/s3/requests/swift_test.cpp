// The client against OpenStack Swift's s3api, which checks Signature V4 for real.
#include "s3/peer_client.h"
#include "s3/requests/s3_client.h"
#include "s3/replies/s3_errors.h"
#include "support/swift_peer.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <algorithm>

using namespace halvane;
using halvane::test::SwiftS3Peer;

namespace {

class Swift : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        peer = &SwiftS3Peer::shared();
        bucket = new QString(peer->createUniqueBucket(QStringLiteral("swift")));
    }
    static void TearDownTestSuite()
    {
        delete bucket;
        bucket = nullptr;
    }
    S3Client client() const { return test::clientFor(peer->access()); }

    static inline SwiftS3Peer *peer = nullptr;
    static inline QString *bucket = nullptr;
};

QStringList keysOf(const QList<S3ObjectInfo> &objects)
{
    QStringList keys;
    for (const S3ObjectInfo &o : objects)
        keys.append(o.key.value_or(QString()));
    return keys;
}

} // namespace

TEST_F(Swift, EveryObjectRequestIsAccepted)
{
    const S3Client c = client();
    const QByteArray data = QByteArray(20000, 'w') + "tail";
    const S3PutResult put
        = c.putObject(*bucket, QStringLiteral("ops/a b(1).txt"), data, { { "x-amz-meta-mtime", "99" } });
    EXPECT_EQ(put.etag, QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex()));

    QBuffer streamed;
    streamed.setData(data);
    streamed.open(QIODevice::ReadOnly);
    c.putObject(*bucket, QStringLiteral("ops/streamed"), streamed, data.size());

    const S3ObjectStat stat = c.headObject(*bucket, QStringLiteral("ops/a b(1).txt"));
    EXPECT_EQ(stat.size, data.size());
    EXPECT_EQ(stat.metadataValue("x-amz-meta-mtime"), "99");
    EXPECT_EQ(c.getObject(*bucket, QStringLiteral("ops/streamed")), data);

    QByteArray part;
    const S3Response head = c.getObjectRange(
        *bucket, QStringLiteral("ops/a b(1).txt"), 19998, 6, [&](const char *d, qsizetype n) {
            part.append(d, n);
            return true;
        });
    EXPECT_EQ(head.status, 206);
    EXPECT_EQ(part, "wwtail");
    EXPECT_THROW(c.getObjectRange(*bucket, QStringLiteral("ops/streamed"), 1000000, 10,
                     [](const char *, qsizetype) { return true; }),
        S3ResponseError);

    c.copyObject(*bucket, QStringLiteral("ops/copy"), *bucket + QStringLiteral("/ops/a b(1).txt"));
    EXPECT_EQ(c.getObject(*bucket, QStringLiteral("ops/copy")), data);

    const S3ListObjectsPage page
        = c.listObjectsV2(*bucket, QStringLiteral("ops/"), std::nullopt, QStringLiteral("/"));
    EXPECT_EQ(keysOf(page.objects),
        (QStringList {
            QStringLiteral("ops/a b(1).txt"), QStringLiteral("ops/copy"), QStringLiteral("ops/streamed") }));

    c.deleteObject(*bucket, QStringLiteral("ops/copy"));
    c.deleteObjects(*bucket, { QStringLiteral("ops/streamed"), QStringLiteral("ops/a b(1).txt") });
    EXPECT_TRUE(
        c.listObjectsV2(*bucket, QStringLiteral("ops/"), std::nullopt, std::nullopt).objects.isEmpty());
}

TEST_F(Swift, BucketRequestsAreAccepted)
{
    S3ConnectionSettings settings = test::settingsFor(peer->access());
    settings.region.reset(); // learnt from the service
    const S3Client c(settings);
    const QString name = QStringLiteral("made-%1").arg(QDateTime::currentMSecsSinceEpoch());
    test::clientFor(peer->access()).createBucket(name);
    EXPECT_EQ(c.getBucketRegion(name), QStringLiteral("us-east-1"));
    const auto buckets = c.listBuckets();
    EXPECT_TRUE(
        std::any_of(buckets.begin(), buckets.end(), [&](const S3BucketInfo &b) { return b.name == name; }));
    EXPECT_FALSE(c.getBucketVersioning(name).status.has_value());
    c.putObject(name, QStringLiteral("k"), "v");
    EXPECT_EQ(c.listObjectsV2(name, QString(), std::nullopt, QStringLiteral("/")).objects.size(), 1);
    c.deleteObject(name, QStringLiteral("k"));
    c.deleteBucket(name);
    EXPECT_THROW(c.headObject(name, QStringLiteral("k")), S3ResponseError);
}

TEST_F(Swift, AwkwardKeysAreSignedAsSent)
{
    const S3Client c = client();
    for (const QString &key : test::awkwardKeys(QStringLiteral("odd/"))) {
        SCOPED_TRACE(key.toStdString());
        c.putObject(*bucket, key, key.toUtf8());
        EXPECT_EQ(c.getObject(*bucket, key), key.toUtf8());
        EXPECT_EQ(c.headObject(*bucket, key).size, key.toUtf8().size());
    }
    const QStringList listed = keysOf(c.listAllObjects(*bucket, QStringLiteral("odd/")));
    for (const QString &key : test::awkwardKeys(QStringLiteral("odd/")))
        EXPECT_TRUE(listed.contains(key)) << key.toStdString();
    // A prefix with a space and "+" in the query.
    EXPECT_EQ(
        keysOf(c.listObjectsV2(*bucket, QStringLiteral("odd/plus+sign"), std::nullopt, std::nullopt).objects),
        QStringList { QStringLiteral("odd/plus+sign") });
    EXPECT_EQ(
        keysOf(c.listObjectsV2(*bucket, QStringLiteral("odd/with sp"), std::nullopt, std::nullopt).objects),
        QStringList { QStringLiteral("odd/with space.txt") });
}

TEST_F(Swift, AWrongSecretIsRefused)
{
    S3ConnectionSettings settings = test::settingsFor(peer->access());
    settings.secretKey = QStringLiteral("not-the-secret");
    try {
        S3Client(settings).listObjectsV2(*bucket, QString(), std::nullopt, QStringLiteral("/"));
        FAIL() << "a wrong secret was accepted";
    } catch (const S3ResponseError &error) {
        EXPECT_EQ(error.status(), 403);
        EXPECT_EQ(error.code(), QStringLiteral("SignatureDoesNotMatch"));
        EXPECT_FALSE(QString::fromUtf8(error.what()).contains(QStringLiteral("not-the-secret")));
    }
}

TEST_F(Swift, PresignedUrlsAreVerified)
{
    const S3Client c = client();
    c.putObject(*bucket, QStringLiteral("pre/file (1).txt"), "signed body");
    const QString url = QString::fromUtf8(c.presignGetUrl(*bucket, QStringLiteral("pre/file (1).txt"), 120));
    const auto good = test::runProcess(QStringLiteral("curl"), { QStringLiteral("-sf"), url });
    ASSERT_EQ(good.exitCode, 0) << good.err.toStdString();
    EXPECT_EQ(good.out, "signed body");
    QString tampered = url;
    tampered.replace(QStringLiteral("X-Amz-Expires=120"), QStringLiteral("X-Amz-Expires=121"));
    const auto bad = test::runProcess(QStringLiteral("curl"),
        { QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
            QStringLiteral("%{http_code}"), tampered });
    EXPECT_EQ(bad.out, "403");

    const QString file = test::makeTempDir() + QStringLiteral("/up.txt");
    test::writeFile(file, "put through a presigned url");
    const QString putUrl = QString::fromUtf8(
        c.presignPutUrl(*bucket, QStringLiteral("pre/put.txt"), { { "x-amz-meta-mtime", "7" } }));
    const auto put = test::runProcess(QStringLiteral("curl"),
        { QStringLiteral("-sf"), QStringLiteral("-T"), file, QStringLiteral("-H"),
            QStringLiteral("x-amz-meta-mtime: 7"), putUrl });
    ASSERT_EQ(put.exitCode, 0) << put.err.toStdString();
    EXPECT_EQ(c.headObject(*bucket, QStringLiteral("pre/put.txt")).metadataValue("x-amz-meta-mtime"), "7");
}

TEST_F(Swift, VersionsAndDeleteMarkers)
{
    const S3Client c = client();
    const QString versioned = peer->createUniqueBucket(QStringLiteral("versions"));
    c.setBucketVersioning(versioned, true);
    EXPECT_EQ(c.getBucketVersioning(versioned).status, QStringLiteral("Enabled"));
    const S3PutResult first = c.putObject(versioned, QStringLiteral("doc.txt"), "one");
    c.putObject(versioned, QStringLiteral("doc.txt"), "two");
    c.deleteObject(versioned, QStringLiteral("doc.txt"));

    const S3ObjectVersionsPage page = c.listObjectVersionsPage(versioned, QString());
    ASSERT_EQ(page.versions.size(), 2);
    ASSERT_EQ(page.deleteMarkers.size(), 1);
    EXPECT_TRUE(page.deleteMarkers[0].isLatest);
    EXPECT_FALSE(page.versions[0].isLatest);
    EXPECT_EQ(page.versions[0].key, QStringLiteral("doc.txt"));
    ASSERT_TRUE(first.versionId.has_value());
    const auto oldest = std::find_if(page.versions.begin(), page.versions.end(),
        [&](const S3ObjectVersion &v) { return v.versionId == *first.versionId; });
    ASSERT_NE(oldest, page.versions.end());
    EXPECT_EQ(oldest->size, 3);
    EXPECT_EQ(c.getObject(versioned, QStringLiteral("doc.txt"), first.versionId), "one");

    // Restoring: remove the delete marker by its version.
    c.deleteObject(versioned, QStringLiteral("doc.txt"), page.deleteMarkers[0].versionId);
    EXPECT_EQ(c.getObject(versioned, QStringLiteral("doc.txt")), "two");
    // Versions go in a batch by key and version id.
    c.deleteObjectVersions(versioned, { { QStringLiteral("doc.txt"), first.versionId } });
    EXPECT_EQ(c.listObjectVersionsPage(versioned, QString()).versions.size(), 1);
}
