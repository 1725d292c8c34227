// The client against s3rver, and awscli as a second client on the same data.
#include "s3/peer_client.h"
#include "s3/requests/s3_client.h"
#include "s3/replies/s3_errors.h"
#include "support/aws_cli.h"
#include "support/s3rver_peer.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <algorithm>

using namespace halvane;
using halvane::test::S3rverPeer;

namespace {

// The tests share one server and one bucket, so each keeps to its own key names or prefix. Several
// of them compare exact listings, and a new test writing under many/, tree/ or gone- would break
// those.
class S3rver : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        peer = &S3rverPeer::shared();
        // The bucket name is held through a pointer because it can be made only once the server is
        // there, not during static initialisation.
        bucket = new QString(peer->createUniqueBucket(QStringLiteral("client")));
    }
    static void TearDownTestSuite()
    {
        // Frees the string that holds the name. The peer is a shared object this fixture does not
        // own, so it is not deleted.
        delete bucket;
        bucket = nullptr;
    }
    S3Client client() const { return test::clientFor(peer->access()); }
    // Makes repeatable data without storing it. The step of 31 is odd, so the pattern runs through
    // 256 different bytes before it repeats, and content shifted by a few bytes does not compare
    // equal. Seed 'a' (97) starts 97, 128, 159, taken as unsigned bytes.
    static QByteArray bytes(int n, char seed)
    {
        QByteArray data(n, Qt::Uninitialized);
        for (int i = 0; i < n; ++i)
            data[i] = char(seed + i * 31);
        return data;
    }

    static inline S3rverPeer *peer = nullptr;
    static inline QString *bucket = nullptr;
};

// s3rver's router cannot address empty path segments or dot segments (Swift covers them).
QStringList s3rverKeys()
{
    QStringList keys = test::awkwardKeys(QStringLiteral("odd/"));
    keys.removeIf([](const QString &key) {
        // Looking for "./" also catches "../", as well as a segment that merely ends in a dot,
        // such as a./b.
        return key.contains(QStringLiteral("//")) || key.contains(QStringLiteral("./"));
    });
    return keys;
}

} // namespace

// A listing page holds at most 1000 keys, so 1003 keys force a second page with the remaining 3.
TEST_F(S3rver, ListingOver1000KeysFollowsTheContinuationToken)
{
    const S3Client c = client();
    QStringList keys;
    // Padding to four digits makes the server's byte order equal the numeric order, which the
    // final comparison needs. Unpadded, key-10 would come before key-2.
    for (int i = 0; i < 1003; ++i)
        keys.append(QStringLiteral("many/key-%1").arg(i, 4, 10, QLatin1Char('0')));
    // Uploads on a few workers, each with its own connection.
    QList<QFuture<void>> uploads;
    for (int w = 0; w < 4; ++w) {
        // Worker w takes every fourth key starting at w, so worker 1 uploads 1, 5, 9 and so on,
        // and no two workers share a key. The index is captured by value because the loop goes on
        // changing it.
        uploads.append(QtConcurrent::run([c, keys, w] {
            for (qsizetype i = w; i < keys.size(); i += 4)
                c.putObject(*bucket, keys[i], "x");
        }));
    }
    // The listing must not begin before all uploads are done. An exception thrown in a worker also
    // surfaces here.
    for (auto &f : uploads)
        f.waitForFinished();

    const S3ListObjectsPage first
        = c.listObjectsV2(*bucket, QStringLiteral("many/"), std::nullopt, std::nullopt);
    EXPECT_TRUE(first.isTruncated);
    EXPECT_EQ(first.objects.size(), 1000);
    // An assertion that stops the test, since the next request is built from this token.
    ASSERT_TRUE(first.nextContinuationToken.has_value());
    const S3ListObjectsPage second
        = c.listObjectsV2(*bucket, QStringLiteral("many/"), first.nextContinuationToken, std::nullopt);
    EXPECT_FALSE(second.isTruncated);
    EXPECT_EQ(second.objects.size(), 3);

    QStringList listed;
    // This call follows the pages by itself. Comparing whole lists catches a key that is lost,
    // repeated or out of order at the page boundary.
    for (const S3ObjectInfo &o : c.listAllObjects(*bucket, QStringLiteral("many/")))
        listed.append(o.key.value_or(QString()));
    EXPECT_EQ(listed, keys);
}

// With a delimiter, keys directly under tree/ come back as objects and deeper ones fold into one
// prefix per folder. Both tree/sub2/c.txt and tree/sub2/d/e.txt fold into tree/sub2/, which is
// listed once.
TEST_F(S3rver, FoldersByDelimiter)
{
    const S3Client c = client();
    for (const QString &key : { QStringLiteral("tree/a.txt"), QStringLiteral("tree/sub/b.txt"),
             QStringLiteral("tree/sub2/c.txt"), QStringLiteral("tree/sub2/d/e.txt") })
        c.putObject(*bucket, key, "data");
    const S3ListObjectsPage page
        = c.listObjectsV2(*bucket, QStringLiteral("tree/"), std::nullopt, QStringLiteral("/"));
    ASSERT_EQ(page.objects.size(), 1);
    EXPECT_EQ(page.objects[0].key, QStringLiteral("tree/a.txt"));
    EXPECT_EQ(page.objects[0].size, 4);
    // For a simple upload the ETag is the MD5 of the content. It is compared as bare hex, without
    // the quotes S3 puts around it.
    EXPECT_EQ(page.objects[0].eTag,
        QString::fromLatin1(QCryptographicHash::hash("data", QCryptographicHash::Md5).toHex()));
    QStringList prefixes;
    for (const S3PrefixInfo &p : page.prefixes)
        prefixes.append(p.prefixText());
    EXPECT_EQ(prefixes, (QStringList { QStringLiteral("tree/sub/"), QStringLiteral("tree/sub2/") }));
}

TEST_F(S3rver, HeadCarriesSizeETagAndMetadata)
{
    const S3Client c = client();
    const QByteArray data = bytes(12345, 'a');
    const S3PutResult put = c.putObject(*bucket, QStringLiteral("meta/file.bin"), data,
        { { "x-amz-meta-mtime", "1700000000" }, { "Content-Type", "application/x-test" } });
    const S3ObjectStat stat = c.headObject(*bucket, QStringLiteral("meta/file.bin"));
    EXPECT_EQ(stat.size, data.size());
    EXPECT_EQ(
        stat.etag, QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex()));
    EXPECT_EQ(stat.etag, put.etag);
    EXPECT_EQ(stat.metadataValue("x-amz-meta-mtime"), "1700000000");
    EXPECT_EQ(stat.metadataValue("content-type"), "application/x-test");
    EXPECT_TRUE(stat.lastModified.isValid());
    // A reply to HEAD has no body and so no S3 error document; the status is what remains to tell
    // that the key is missing.
    try {
        c.headObject(*bucket, QStringLiteral("meta/missing"));
        FAIL();
    } catch (const S3ResponseError &error) {
        EXPECT_EQ(error.status(), 404);
    }
}

TEST_F(S3rver, RangedReadGivesPartialContent)
{
    const S3Client c = client();
    const QByteArray data = bytes(1000, 'r');
    c.putObject(*bucket, QStringLiteral("range.bin"), data);
    QByteArray part;
    // The numbers are an offset and a length, not a first and last byte: 10 and 100 mean bytes 10
    // to 109. The callback appends because the body may arrive in several pieces.
    const S3Response head
        = c.getObjectRange(*bucket, QStringLiteral("range.bin"), 10, 100, [&](const char *d, qsizetype n) {
              part.append(d, n);
              return true;
          });
    // Status 206 shows that the range was honoured; 200 would mean the whole object was sent.
    EXPECT_EQ(head.status, 206);
    EXPECT_EQ(part, data.mid(10, 100));
    EXPECT_EQ(c.getObject(*bucket, QStringLiteral("range.bin")), data);
}

TEST_F(S3rver, StreamedUploadAndDownloadThroughFiles)
{
    const S3Client c = client();
    // The extra 17 bytes make the size 3145745, an odd number, so the last block of a chunked
    // transfer is a partial one.
    const QByteArray data = bytes(3 * 1024 * 1024 + 17, 's');
    const QString source = test::makeTempDir() + QStringLiteral("/in.bin");
    test::writeFile(source, data);
    QFile in(source);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    c.putObject(*bucket, QStringLiteral("stream/big.bin"), in, in.size());
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_EQ(c.downloadObject(*bucket, QStringLiteral("stream/big.bin"), out), data.size());
    EXPECT_EQ(out.data(), data);

    // A source shorter than announced fails instead of storing a truncated object.
    QBuffer shortSource;
    shortSource.setData(data.left(10));
    shortSource.open(QIODevice::ReadOnly);
    // The source announces 100 bytes and delivers 10. The error is an HttpError and not an
    // S3ResponseError, so it is the transfer that fails and not a refusal parsed from the server.
    EXPECT_THROW(c.putObject(*bucket, QStringLiteral("stream/short.bin"), shortSource, 100), HttpError);
}

TEST_F(S3rver, CopyKeepsContentAndEncodesTheSource)
{
    const S3Client c = client();
    c.putObject(*bucket, QStringLiteral("docs/a b.txt"), "copy me");
    // The destination comes first, then the source as one bucket/key string. The source is passed
    // raw, space included, and the client has to encode it for the request.
    const S3CopyResult copy = c.copyObject(
        *bucket, QStringLiteral("docs/copy (2).txt"), *bucket + QStringLiteral("/docs/a b.txt"));
    EXPECT_EQ(
        copy.eTag, QString::fromLatin1(QCryptographicHash::hash("copy me", QCryptographicHash::Md5).toHex()));
    EXPECT_EQ(c.getObject(*bucket, QStringLiteral("docs/copy (2).txt")), "copy me");
    EXPECT_THROW(c.copyObject(*bucket, QStringLiteral("docs/x"), *bucket + QStringLiteral("/docs/none")),
        S3ResponseError);
}

TEST_F(S3rver, BatchDeleteRemovesTheKeys)
{
    const S3Client c = client();
    QStringList keys;
    // Flat keys: s3rver removes emptied folders of one batch in parallel and trips over itself.
    for (int i = 0; i < 5; ++i) {
        keys.append(QStringLiteral("gone-%1").arg(i));
        c.putObject(*bucket, keys.last(), "x");
    }
    c.deleteObjects(*bucket, keys);
    // An empty listing proves that all five keys went, without trusting the reply to the batch
    // call.
    EXPECT_TRUE(
        c.listObjectsV2(*bucket, QStringLiteral("gone-"), std::nullopt, std::nullopt).objects.isEmpty());
    c.putObject(*bucket, QStringLiteral("single"), "x");
    c.deleteObject(*bucket, QStringLiteral("single"));
    EXPECT_THROW(c.headObject(*bucket, QStringLiteral("single")), S3ResponseError);
}

// Curl knows nothing about S3 signing, so these requests succeed only if the URL carries all that
// the server needs.
TEST_F(S3rver, PresignedGetAndPutWorkWithCurl)
{
    const S3Client c = client();
    c.putObject(*bucket, QStringLiteral("pre/get me.txt"), "presigned body");
    const QByteArray getUrl = c.presignGetUrl(*bucket, QStringLiteral("pre/get me.txt"), 300);
    // The f flag turns an HTTP error status into a non-zero exit code, so a rejected signature
    // fails the check below instead of passing an error page off as the body.
    const auto got
        = test::runProcess(QStringLiteral("curl"), { QStringLiteral("-sf"), QString::fromUtf8(getUrl) });
    ASSERT_EQ(got.exitCode, 0) << got.err.toStdString();
    EXPECT_EQ(got.out, "presigned body");

    const QString file = test::makeTempDir() + QStringLiteral("/put.txt");
    test::writeFile(file, "uploaded by curl");
    const QByteArray putUrl
        = c.presignPutUrl(*bucket, QStringLiteral("pre/put.txt"), { { "x-amz-meta-mtime", "42" } });
    // The metadata header is part of the signature, so curl must send it with the same value, 42.
    // The T flag makes the request a PUT.
    const auto put = test::runProcess(QStringLiteral("curl"),
        { QStringLiteral("-sf"), QStringLiteral("-T"), file, QStringLiteral("-H"),
            QStringLiteral("x-amz-meta-mtime: 42"), QString::fromUtf8(putUrl) });
    ASSERT_EQ(put.exitCode, 0) << put.err.toStdString();
    EXPECT_EQ(c.getObject(*bucket, QStringLiteral("pre/put.txt")), "uploaded by curl");
    EXPECT_EQ(c.headObject(*bucket, QStringLiteral("pre/put.txt")).metadataValue("x-amz-meta-mtime"), "42");
}

TEST_F(S3rver, AwkwardKeysRoundTrip)
{
    const S3Client c = client();
    for (const QString &full : s3rverKeys()) {
        SCOPED_TRACE(full.toStdString());
        // Each object holds its own key as content, so two keys that collapse into one on the way
        // show up as a wrong body.
        const QByteArray body = full.toUtf8();
        c.putObject(*bucket, full, body);
        EXPECT_EQ(c.getObject(*bucket, full), body);
        EXPECT_EQ(c.headObject(*bucket, full).size, body.size());
    }
    // Reading the keys back from a listing checks a different path: here they come out of the
    // reply and not from the request.
    QStringList listed;
    for (const S3ObjectInfo &o : c.listAllObjects(*bucket, QStringLiteral("odd/")))
        listed.append(o.key.value_or(QString()));
    for (const QString &key : s3rverKeys())
        EXPECT_TRUE(listed.contains(key)) << key.toStdString();
}

TEST_F(S3rver, BucketsCreateListCorsAndDelete)
{
    const S3Client c = client();
    // The time in milliseconds keeps repeated runs from colliding. With 13 digits the name has 28
    // characters, well inside the limit of 63.
    const QString name = QStringLiteral("made-by-client-%1").arg(QDateTime::currentMSecsSinceEpoch());
    c.createBucket(name);
    const auto buckets = c.listBuckets();
    // Searches for the name instead of comparing the list, because the server holds other buckets
    // too, at least the one of this fixture.
    EXPECT_TRUE(
        std::any_of(buckets.begin(), buckets.end(), [&](const S3BucketInfo &b) { return b.name == name; }));
    const QByteArray cors = "<CORSConfiguration><CORSRule><AllowedOrigin>https://app.example</AllowedOrigin>"
                            "<AllowedMethod>GET</AllowedMethod></CORSRule></CORSConfiguration>";
    c.putBucketCors(name, cors);
    EXPECT_TRUE(c.getBucketCors(name).contains("https://app.example"));
    // S3 deletes only empty buckets, and nothing has been stored in this one.
    c.deleteBucket(name);
    EXPECT_THROW(c.listObjectsV2(name, QString(), std::nullopt, QStringLiteral("/")), S3ResponseError);
}

// A second client catches mistakes that cancel out when the same code writes and reads, such as a
// key encoded wrongly in the same way both times.
TEST_F(S3rver, AwsCliReadsWhatWeWriteAndTheReverse)
{
    const S3Client c = client();
    const QString dir = test::makeTempDir();
    // The second key mixes a space with a plus sign, which are easily confused in URL encoding,
    // and the third has a letter outside ASCII.
    for (const QString &key : { QStringLiteral("cli/plain.bin"), QStringLiteral("cli/with space+plus=.bin"),
             QStringLiteral("cli/caf\u00e9") }) {
        SCOPED_TRACE(key.toStdString());
        // The key lengths 13, 24 and 8 give each round its own content. The download path is the
        // same every time, so a file left over from the previous round would not match.
        const QByteArray ours = bytes(70001, key.size() % 50);
        c.putObject(*bucket, key, ours);
        const QString downloaded = dir + QStringLiteral("/from-us.bin");
        const auto get = test::runAws(*peer,
            { QStringLiteral("s3api"), QStringLiteral("get-object"), QStringLiteral("--bucket"), *bucket,
                QStringLiteral("--key"), key, downloaded });
        ASSERT_EQ(get.exitCode, 0) << get.err.toStdString();
        EXPECT_EQ(test::readFile(downloaded), ours);

        const QByteArray theirs = bytes(50003, 'z');
        const QString upload = dir + QStringLiteral("/to-us.bin");
        test::writeFile(upload, theirs);
        // The suffix stores the awscli object beside ours instead of overwriting it.
        const auto put = test::runAws(*peer,
            { QStringLiteral("s3api"), QStringLiteral("put-object"), QStringLiteral("--bucket"), *bucket,
                QStringLiteral("--key"), key + QStringLiteral(".aws"), QStringLiteral("--body"), upload });
        ASSERT_EQ(put.exitCode, 0) << put.err.toStdString();
        EXPECT_EQ(c.getObject(*bucket, key + QStringLiteral(".aws")), theirs);
    }
}
