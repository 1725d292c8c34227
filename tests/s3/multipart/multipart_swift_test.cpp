// Multipart uploads against Swift's s3api (real signatures, ListMultipartUploads and ListParts,
// 5 MiB minimum parts) behind a fault proxy: an interrupted upload is continued after a
// restart without sending its stored parts again, and another program's upload is left alone.
#include "s3/multipart/multipart_calls.h"
#include "s3/multipart/multipart_file_upload.h"
#include "s3/multipart_fixture.h"
#include "s3/replies/s3_errors.h"
#include "support/s3_request.h"
#include "support/swift_peer.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace halvane;
using halvane::test::FaultProxy;
using halvane::test::fileWith;

namespace {

// Swift's minimum for a part that is not the last, so payload sizes below are multiples of it plus
// a short tail: 2 * kPart + 1234567 bytes make three parts.
constexpr qint64 kPart = 5 * 1024 * 1024;

// The i / 65521 term keeps parts from being copies of each other: with seed 1, part 1 starts with
// byte 11 and part 2, at i = 5242880, with byte 90. Another seed shifts each byte, so seeds 3 and
// 9 differ at every position.
QByteArray pattern(qsizetype size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 13 + i / 65521 + seed * 11) % 253);
    return bytes;
}

class SwiftMultipart : public test::MultipartFixture<test::SwiftS3Peer>
{
protected:
    // Two calls with the same mtime yield the same headers, which a recorded upload must match to
    // be continued.
    MultipartFileUploadOptions options(const QByteArray &mtime = "1700000000")
    {
        MultipartFileUploadOptions o;
        o.partSize = kPart;
        o.partsInFlight = 2;
        o.headers = { { "content-type", "application/octet-stream" }, { "x-amz-meta-mtime", mtime } };
        o.stateStore = std::make_shared<UploadStateStore>(stateDir);
        // Retries follow at once, so a run of failing requests does not wait out the back-off.
        o.retrySleeper = [](std::chrono::milliseconds) {};
        return o;
    }
    // Asks the peer directly, so the listing is neither failed nor counted by the proxy. An upload
    // without an id still adds an empty string, so checks for an empty list notice it.
    QStringList unfinishedUploadIds(const QString &key) const
    {
        QStringList ids;
        for (const S3MultipartUploadInfo &upload :
            listUploadsOfKey(test::clientFor(peer->access()), *bucket, key))
            ids.append(upload.uploadId.value_or(QString()));
        return ids;
    }
};

// From the N+1th part PUT on, every request fails, as when the network goes away.
FaultProxy::Matcher networkDownAfterParts(int parts)
{
    // Parts are sent in parallel, hence the atomic; the shared pointer lets copies of the matcher
    // use one count.
    auto seen = std::make_shared<std::atomic<int>>(0);
    return [seen, parts](const FaultProxy::Request &r) {
        if (r.method == "PUT" && r.query().startsWith("partNumber=") && seen->load() < parts) {
            ++*seen;
            return false;
        }
        // Before the limit, requests other than part PUTs pass, so the upload can be started. With
        // parts = 2, the third part PUT, its retries and the abort all match.
        return seen->load() >= parts;
    };
}

} // namespace

TEST_F(SwiftMultipart, AnInterruptedUploadContinuesAfterARestartWithoutResendingParts)
{
    const QString key = QStringLiteral("interrupted/video.bin");
    const QByteArray data = pattern(2 * kPart + 1234567, 1);
    const QString path = fileWith(data);

    proxy->failNext(networkDownAfterParts(2), 1000, 503);
    EXPECT_THROW(uploadFileMultipart(client(), *bucket, key, path, options()), StorageOperationError);
    // The matcher's count stays at its limit, so without this the second run would fail too.
    proxy->clearFaults();
    ASSERT_EQ(UploadStateStore(stateDir).all().size(), 1) << "the failed abort leaves the record";
    const QString id = UploadStateStore(stateDir).all().first().uploadId;
    // Read from the service itself, so the checks below rest on what it stored, not on the local
    // record.
    const QList<S3UploadedPart> stored = listUploadParts(test::clientFor(peer->access()), *bucket, key, id);
    ASSERT_EQ(stored.size(), 2);

    // Forgets the first run's requests; the counts below cover the second run alone.
    proxy->clearRequests();
    std::atomic<qint64> lastProgress = 0;
    MultipartFileUploadOptions o = options();
    // A new store on the same folder plays the restart: the upload id can reach it through the
    // files alone.
    o.stateStore = std::make_shared<UploadStateStore>(stateDir);
    o.onProgress = [&](qint64 sent) { lastProgress = std::max<qint64>(lastProgress, sent); };
    uploadFileMultipart(client(), *bucket, key, path, o);

    EXPECT_EQ(partPuts(key), 3 - int(stored.size()));
    for (const S3UploadedPart &part : stored)
        EXPECT_EQ(partPuts(key, part.partNumber.value_or(0)), 0)
            << "part " << *part.partNumber << " sent again";
    EXPECT_EQ(proxy->count("POST", objectPath(key), "uploads"), 0);
    // Stored parts count as progress, so the highest report is the whole file although one part
    // was sent.
    EXPECT_EQ(lastProgress.load(), data.size());
    const S3Client direct = test::clientFor(peer->access());
    EXPECT_EQ(direct.getObject(*bucket, key), data);
    EXPECT_EQ(direct.headObject(*bucket, key).metadataValue("x-amz-meta-mtime"), "1700000000");
    EXPECT_TRUE(unfinishedUploadIds(key).isEmpty());
}

TEST_F(SwiftMultipart, AnotherProgramsUploadOfTheKeyIsNotContinued)
{
    const QString key = QStringLiteral("shared/key.bin");
    const QByteArray data = pattern(kPart + 1000, 2);
    // Another client starts an upload of the same key with other metadata and stores the very
    // bytes of our first part in it.
    const S3Client direct = test::clientFor(peer->access());
    const QString theirs = initiateMultipartUpload(direct, *bucket, key, { { "x-amz-meta-mtime", "1" } });
    const test::S3Reply theirPart = test::s3Request(peer->access(), "PUT",
        QStringLiteral("/%1/%2?partNumber=1&uploadId=%3").arg(*bucket, key, theirs), data.left(kPart));
    ASSERT_TRUE(theirPart.ok());

    uploadFileMultipart(client(), *bucket, key, fileWith(data), options("1700000099"));

    // Both parts go out, although part 1 with identical bytes already lies in the other upload.
    EXPECT_EQ(partPuts(key), 2);
    EXPECT_EQ(direct.getObject(*bucket, key), data);
    EXPECT_EQ(direct.headObject(*bucket, key).metadataValue("x-amz-meta-mtime"), "1700000099");
    // Our upload is completed and gone from the listing, and theirs is still open.
    EXPECT_EQ(unfinishedUploadIds(key), QStringList { theirs });
    // The bucket is shared by the tests of this binary, so the foreign upload is removed here.
    deleteMultipartUpload(direct, *bucket, key, theirs);
}

TEST_F(SwiftMultipart, WithoutARecordAnUnfinishedUploadIsContinuedAndItsMatchingPartsKept)
{
    const QString key = QStringLiteral("adopted.bin");
    const QByteArray data = pattern(2 * kPart + 99, 3);
    const S3Client direct = test::clientFor(peer->access());
    // Which of two uploads is newer is tested on canned listings: Swift gives whole seconds.
    const QString newer = initiateMultipartUpload(direct, *bucket, key, {});
    // Part 2 holds the right bytes, part 1 does not.
    ASSERT_TRUE(test::s3Request(peer->access(), "PUT",
        QStringLiteral("/%1/%2?partNumber=1&uploadId=%3").arg(*bucket, key, newer), pattern(kPart, 9))
                    .ok());
    ASSERT_TRUE(test::s3Request(peer->access(), "PUT",
        QStringLiteral("/%1/%2?partNumber=2&uploadId=%3").arg(*bucket, key, newer), data.mid(kPart, kPart))
                    .ok());

    MultipartFileUploadOptions o = options();
    // With no store there is no record to go by, and the headers are emptied to suit an upload
    // started without any.
    o.stateStore.reset();
    o.headers.clear();
    uploadFileMultipart(client(), *bucket, key, fileWith(data), o);

    // Part 1 has the right size but bytes of seed 9 instead of 3, so it is replaced. Part 2
    // matches and stays, and part 3, the last 99 bytes, was never stored.
    EXPECT_EQ(partPuts(key, 1), 1);
    EXPECT_EQ(partPuts(key, 2), 0);
    EXPECT_EQ(partPuts(key, 3), 1);
    EXPECT_EQ(proxy->count("POST", objectPath(key), "uploads"), 0);
    EXPECT_EQ(direct.getObject(*bucket, key), data);
    EXPECT_TRUE(unfinishedUploadIds(key).isEmpty());
}
