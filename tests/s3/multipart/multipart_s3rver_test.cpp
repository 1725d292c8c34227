// Multipart uploads against s3rver behind a fault proxy: whole uploads, part retries, the
// completion rules, cancellation, and continuing from the local record (s3rver has neither
// ListMultipartUploads nor ListParts nor abort).
#include "s3/multipart/multipart_calls.h"
#include "s3/multipart/multipart_file_upload.h"
#include "s3/multipart_fixture.h"
#include "s3/multipart/multipart_upload.h"
#include "s3/replies/s3_errors.h"
#include "support/s3rver_peer.h"
#include "support/test_env.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace halvane;
using namespace std::chrono_literals;
using halvane::test::FaultProxy;
using halvane::test::fileWith;

namespace {

// Much smaller than the 5 MiB that Amazon S3 requires of all parts but the last, so uploads of
// several parts stay quick against this peer.
constexpr qint64 kPart = 256 * 1024;

// Repeatable bytes that differ from part to part, so swapped or repeated parts break the
// comparison. The i / 4099 term shifts the 251-byte cycle as the offset grows. With seed 0 the
// first three parts begin with 0, 151 and 52; the seed moves all values, so two tests do not share
// data.
QByteArray pattern(qsizetype size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + i / 4099 + seed * 7) % 251);
    return bytes;
}

// Waits between attempts are recorded, not slept.
struct RecordedWaits
{
    // Parts in flight may retry at the same time and call the sleeper from several threads. The
    // tests read the list only after the upload has returned.
    std::mutex mutex;
    QList<std::chrono::milliseconds> waits;

    // The returned function captures this object, which therefore has to outlive the upload that
    // uses it.
    RetrySleeper sleeper()
    {
        return [this](std::chrono::milliseconds wait) {
            std::lock_guard lock(mutex);
            waits.append(wait);
        };
    }
};

class S3rverMultipart : public test::MultipartFixture<test::S3rverPeer>
{
protected:
    // Counts the requests that complete an upload. The request that starts one is also a POST to
    // the same path, but its query begins with "uploads" and so does not match.
    int completions(const QString &key) const
    {
        return proxy->count(FaultProxy::Matcher([path = objectPath(key)](const FaultProxy::Request &r) {
            return r.method == "POST" && r.path() == path && r.query().startsWith("uploadId=");
        }));
    }
    // Each call opens a new store over the same folder, so records pass from one upload to the
    // next only through the disk. With inFlight at 1 the parts go out strictly one after another,
    // which tests that say what was not sent rely on.
    MultipartFileUploadOptions options(int inFlight = 3)
    {
        MultipartFileUploadOptions o;
        o.partSize = kPart;
        o.partsInFlight = inFlight;
        o.headers = { { "content-type", "application/octet-stream" }, { "x-amz-meta-mtime", "1700000000" } };
        o.stateStore = std::make_shared<UploadStateStore>(stateDir);
        o.retrySleeper = waits.sleeper();
        return o;
    }
    bool objectExists(const QString &key) const
    {
        try {
            client().headObject(*bucket, key);
            return true;
        } catch (const S3ResponseError &error) {
            // Only a 404 means that the object is absent. Other errors go on to the test, so a
            // broken connection cannot pass for a missing object.
            if (error.status() == 404)
                return false;
            throw;
        }
    }

    RecordedWaits waits;
};

} // namespace

TEST_F(S3rverMultipart, ThreePartsArriveByteEqualWithFullProgress)
{
    // 2 * 262144 + 1000 bytes give two full parts and a last one of 1000 bytes.
    const QByteArray data = pattern(2 * kPart + 1000, 1);
    std::atomic<qint64> lastProgress = 0;
    MultipartFileUploadOptions o = options();
    o.onProgress = [&](qint64 sent) { lastProgress = std::max<qint64>(lastProgress, sent); };

    const QString etag
        = uploadFileMultipart(client(), *bucket, QStringLiteral("whole.bin"), fileWith(data), o);

    EXPECT_FALSE(etag.isEmpty());
    EXPECT_EQ(client().getObject(*bucket, QStringLiteral("whole.bin")), data);
    // The header was given in options(); it has to end up on the finished object and not just on
    // the requests.
    EXPECT_EQ(client().headObject(*bucket, QStringLiteral("whole.bin")).metadataValue("x-amz-meta-mtime"),
        "1700000000");
    EXPECT_EQ(partPuts(QStringLiteral("whole.bin")), 3);
    EXPECT_EQ(lastProgress.load(), data.size());
    // Finished uploads leave no record behind.
    EXPECT_TRUE(o.stateStore->all().isEmpty());
}

TEST_F(S3rverMultipart, APartFailingTwiceIsSentThreeTimes)
{
    const QString key = QStringLiteral("retried.bin");
    const QByteArray data = pattern(3 * kPart, 2);
    // The closing & in the pattern keeps partNumber=2 from also matching 20 and upwards.
    proxy->failNext(FaultProxy::match("PUT", objectPath(key), "partNumber=2&"), 2, 500);

    uploadFileMultipart(client(), *bucket, key, fileWith(data), options());

    EXPECT_EQ(partPuts(key, 2), 3);
    EXPECT_EQ(partPuts(key, 1), 1);
    EXPECT_EQ(client().getObject(*bucket, key), data);
    // Two failures mean two waits, the second from a range twice as high: 300 to 500 ms, then 600
    // to 1000 ms.
    ASSERT_EQ(waits.waits.size(), 2);
    EXPECT_GE(waits.waits[0], 300ms);
    EXPECT_LT(waits.waits[0], 500ms);
    EXPECT_GE(waits.waits[1], 600ms);
    EXPECT_LT(waits.waits[1], 1000ms);
}

TEST_F(S3rverMultipart, FiveFailuresEndTheUploadWithoutAnObject)
{
    const QString key = QStringLiteral("failing.bin");
    // Five failures use up every attempt for the part, so there are five requests with four waits
    // between them.
    proxy->failNext(FaultProxy::match("PUT", objectPath(key), "partNumber=2&"), 5, 503);

    try {
        uploadFileMultipart(client(), *bucket, key, fileWith(pattern(3 * kPart, 3)), options(1));
        FAIL() << "the upload succeeded";
    } catch (const MultipartUploadError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Some multipart uploads failed. Please retry."));
        // The error shows a general text; the server's own reply stays available as its cause.
        EXPECT_THROW(std::rethrow_exception(error.cause()), S3ResponseError);
    }
    EXPECT_EQ(partPuts(key, 2), 5);
    EXPECT_EQ(waits.waits.size(), 4u);
    // Part 3 is not sent after part 2 failed for good, nothing is completed, and an abort is tried.
    EXPECT_EQ(partPuts(key, 3), 0);
    EXPECT_EQ(completions(key), 0);
    // s3rver has no abort, so the test looks only for the request passing the proxy, not for its
    // effect.
    EXPECT_EQ(proxy->count("DELETE", objectPath(key), "uploadId="), 1);
    EXPECT_FALSE(objectExists(key));
}

TEST_F(S3rverMultipart, ACompletionReplyOf200WithAnErrorFails)
{
    const QString key = QStringLiteral("late-error.bin");
    // S3 may send status 200 before it has finished joining the parts and report a failure in the
    // body, so the body has to be read. Only one such reply is scripted: if the completion were
    // repeated, the second would get through and the test would end in FAIL().
    proxy->failNext(FaultProxy::match("POST", objectPath(key), "uploadId="), 1, 200,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>InternalError</Code><Message>We "
        "encountered an "
        "internal error. Please try again.</Message></Error>");
    try {
        uploadFileMultipart(client(), *bucket, key, fileWith(pattern(2 * kPart, 4)), options());
        FAIL() << "the upload succeeded";
    } catch (const S3ResponseError &error) {
        // The error keeps the status 200, so a caller cannot recognise this failure by the status.
        EXPECT_EQ(error.status(), 200);
        EXPECT_EQ(error.code(), QStringLiteral("InternalError"));
        EXPECT_EQ(error.message(), QStringLiteral("We encountered an internal error. Please try again."));
    }
    EXPECT_FALSE(objectExists(key));
}

TEST_F(S3rverMultipart, ContentMd5FollowsTheUploadsOwnRequester)
{
    const QByteArray data = pattern(2 * kPart + 5, 5);
    const QString path = fileWith(data);
    for (const bool md5 : { true, false }) {
        // Forgets the requests of the previous round, so the count of three parts applies to this
        // upload alone.
        proxy->clearRequests();
        const QString key = md5 ? QStringLiteral("md5-on.bin") : QStringLiteral("md5-off.bin");
        MultipartFileUploadOptions o = options();
        o.contentMd5 = md5;
        uploadFileMultipart(client(), *bucket, key, path, o);
        int checked = 0;
        for (const FaultProxy::Request &request : proxy->requests()) {
            if (request.method != "PUT" || !request.query().startsWith("partNumber="))
                continue;
            // "partNumber=" has 11 characters, so the digit stands at index 11. Reading one
            // character limits this to nine parts; the test has three.
            const int n = request.query().mid(11, 1).toInt();
            // Cuts the part out of the source: part 3 starts at 524288, and mid() returns just the
            // 5 bytes that are left.
            const QByteArray bytes = data.mid((n - 1) * kPart, kPart);
            // With the option off the header has to be missing, which reads as an empty value
            // here.
            EXPECT_EQ(request.header("Content-MD5"),
                md5 ? QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toBase64() : QByteArray());
            EXPECT_EQ(request.header("Content-Type"), "application/octet-stream");
            EXPECT_EQ(request.header("x-amz-content-sha256"), "UNSIGNED-PAYLOAD");
            ++checked;
        }
        // Without this the loop would also pass if no request had matched.
        EXPECT_EQ(checked, 3);
    }
}

TEST_F(S3rverMultipart, ACancelledUploadNeverCompletes)
{
    const QString key = QStringLiteral("cancelled.bin");
    MultipartFileUploadOptions o = options(1);
    // A copy of the token in the options; cancelling through the copy has to stop the upload that
    // holds the other one.
    const CancelToken cancel = o.cancel;
    o.onProgress = [cancel](qint64 sent) {
        // Half a part is 131072 bytes, so the cancel comes while part 1 is under way, the only
        // part in flight.
        if (sent >= kPart / 2)
            cancel.cancel();
    };
    EXPECT_THROW(uploadFileMultipart(client(), *bucket, key, fileWith(pattern(3 * kPart, 6)), o),
        UploadCancelledError);
    EXPECT_EQ(completions(key), 0);
    // At most one, not exactly one: the cancel may end the request for part 1 before the proxy has
    // counted it.
    EXPECT_LE(partPuts(key), 1);
    EXPECT_FALSE(objectExists(key));
}

TEST_F(S3rverMultipart, CompletionRefusesAGapAndOrdersParts)
{
    const QString key = QStringLiteral("gap.bin");
    const QByteArray data = pattern(3 * kPart, 7);
    const S3Client c = client();
    // Drives the upload object step by step, because uploadFileMultipart() would not leave a gap
    // between parts.
    const auto upload = initS3ObjectUpload(c, c.makeRequester(), *bucket, key, {}, {}, CancelToken(), true);
    upload->startOrResumeMultipartUpload();
    // Numbers are handed out in ascending order from 1, and a reserved number counts as expected
    // from then on. That is how the upload knows that part 2 is missing.
    const int first = upload->reservePartNumber();
    const int second = upload->reservePartNumber();
    const int third = upload->reservePartNumber();
    EXPECT_EQ(QList<int>({ first, second, third }), QList<int>({ 1, 2, 3 }));
    // The last part goes first and the second is left out, so both the order and the gap are
    // tested.
    upload->uploadPart(third, data.mid(2 * kPart));
    upload->uploadPart(first, data.left(kPart));
    try {
        upload->completeMultipartUploadStep();
        FAIL() << "completed with a gap";
    } catch (const StorageOperationError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("missing parts 2 of 3")))
            << error.message().toStdString();
    }
    // The refusal happens before anything is sent: the server never sees an incomplete list.
    EXPECT_EQ(completions(key), 0);
    EXPECT_FALSE(objectExists(key));

    // The refusal has not ended the upload; once the gap is filled, the same object can be
    // completed.
    upload->uploadPart(second, data.mid(kPart, kPart));
    // Sent as 3, 1, 2 but listed in ascending order, which S3 requires of the list in a
    // completion.
    EXPECT_EQ(upload->completedParts().keys(), QList<int>({ 1, 2, 3 }));
    EXPECT_TRUE(upload->completeMultipartUploadStep());
    EXPECT_EQ(c.getObject(*bucket, key), data);
}

TEST_F(S3rverMultipart, AnUnreachableServiceLeavesARecordThatTheNextRunContinues)
{
    const QString key = QStringLiteral("resumed.bin");
    // Four parts, the last of 17 bytes.
    const QByteArray data = pattern(3 * kPart + 17, 8);
    const QString path = fileWith(data);
    // Uses up all attempts for part 3. With one part in flight, parts 1 and 2 are done by then and
    // part 4 has not been started.
    proxy->failNext(FaultProxy::match("PUT", objectPath(key), "partNumber=3&"), 5, 503);
    EXPECT_THROW(uploadFileMultipart(client(), *bucket, key, path, options(1)), MultipartUploadError);
    ASSERT_EQ(UploadStateStore(stateDir).all().size(), 1);
    // The record must name exactly the parts that arrived: a part listed too many would be skipped
    // in the next run and be missing from the object.
    EXPECT_EQ(UploadStateStore(stateDir).all().first().parts.keys(), QList<int>({ 1, 2 }));

    // A restart: a new store over the same folder.
    proxy->clearRequests();
    std::atomic<qint64> lastProgress = 0;
    MultipartFileUploadOptions o = options(1);
    o.stateStore = std::make_shared<UploadStateStore>(stateDir);
    o.onProgress = [&](qint64 sent) { lastProgress = std::max<qint64>(lastProgress, sent); };
    uploadFileMultipart(client(), *bucket, key, path, o);

    EXPECT_EQ(partPuts(key), 2) << "only parts 3 and 4 are sent";
    EXPECT_EQ(partPuts(key, 1) + partPuts(key, 2), 0);
    EXPECT_EQ(proxy->count("POST", objectPath(key), "uploads"), 0) << "no new upload is initiated";
    // Progress includes the parts taken over from the first run: it ends at 786449 bytes although
    // only 262161 are sent this time.
    EXPECT_EQ(lastProgress.load(), data.size());
    EXPECT_EQ(client().getObject(*bucket, key), data);
    EXPECT_TRUE(UploadStateStore(stateDir).all().isEmpty());
}

TEST_F(S3rverMultipart, AChangedSourceStartsANewUpload)
{
    const QString key = QStringLiteral("changed.bin");
    const QString path = fileWith(pattern(2 * kPart, 9));
    proxy->failNext(FaultProxy::match("PUT", objectPath(key), "partNumber=2&"), 5, 503);
    EXPECT_THROW(uploadFileMultipart(client(), *bucket, key, path, options(1)), MultipartUploadError);
    // value(0) gives an empty record if none was kept, so the ASSERT below fails in place of a
    // read past the list.
    const QString oldId = UploadStateStore(stateDir).all().value(0).uploadId;
    ASSERT_FALSE(oldId.isEmpty());

    // The same length as before, so the size alone cannot reveal the change.
    const QByteArray changed = pattern(2 * kPart, 10);
    test::writeFile(path, changed);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Moves the modification time a minute ahead, so it differs even if the rewrite fell within
    // the same tick of the file system's clock.
    file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60), QFileDevice::FileModificationTime);
    file.close();
    proxy->clearRequests();
    uploadFileMultipart(client(), *bucket, key, path, options(1));

    EXPECT_EQ(proxy->count("POST", objectPath(key), "uploads"), 1);
    // Part 1 is sent again although the old record lists it; joining it with the new part 2 would
    // mix two versions of the file.
    EXPECT_EQ(partPuts(key), 2);
    EXPECT_EQ(client().getObject(*bucket, key), changed);
}

TEST_F(S3rverMultipart, UploadListingsPickTheNewestAndStopWhenTheyCannotAdvance)
{
    const QString key = QStringLiteral("listed.bin");
    const auto entry = [](const QByteArray &k, const QByteArray &id, const QByteArray &at) {
        return "<Upload><Key>" + k + "</Key><UploadId>" + id + "</UploadId><Initiated>" + at
            + "</Initiated></Upload>";
    };
    // Matches only the request without a marker, so the follow-up request cannot be answered with
    // the first page again.
    const FaultProxy::Matcher firstPage = [path = "/" + bucket->toUtf8()](const FaultProxy::Request &r) {
        return r.method == "GET" && r.path() == path && r.query().startsWith("uploads")
            && !r.query().contains("key-marker");
    };
    // Demands both markers from page one; a request that carries only the key marker would not get
    // the scripted page.
    const FaultProxy::Matcher secondPage = [path = "/" + bucket->toUtf8()](const FaultProxy::Request &r) {
        return r.method == "GET" && r.path() == path && r.query().contains("key-marker=listed.bin")
            && r.query().contains("upload-id-marker=b");
    };
    proxy->failNext(firstPage, 1, 200,
        "<ListMultipartUploadsResult><IsTruncated>true</IsTruncated><NextKeyMarker>listed.bin</NextKeyMarker>"
        "<NextUploadIdMarker>b</NextUploadIdMarker>"
            + entry("listed.bin", "a", "2024-01-01T10:00:00Z")
            + entry("listed.bin", "b", "2024-01-01T12:00:00Z")
            + entry("listed.bin.old", "z", "2024-06-01T00:00:00Z") + "</ListMultipartUploadsResult>");
    // The second page repeats its markers: asking again would not advance, so the search ends.
    proxy->failNext(secondPage, 1, 200,
        "<ListMultipartUploadsResult><IsTruncated>true</IsTruncated><NextKeyMarker>listed.bin</NextKeyMarker>"
        "<NextUploadIdMarker>b</NextUploadIdMarker>"
            + entry("listed.bin", "c", "2024-01-01T12:00:00Z") + "</ListMultipartUploadsResult>");
    // "b" is newer than "a". "c" has the same time as "b" and does not replace it. "z" is the
    // newest of all but belongs to listed.bin.old, a key that merely starts with the one searched
    // for.
    EXPECT_EQ(findExistingMultipartUpload(client(), *bucket, key), QStringLiteral("b"));
    EXPECT_EQ(proxy->count(firstPage), 1);
    EXPECT_EQ(proxy->count(secondPage), 1);

    // A truncated page with neither marker ends the search instead of asking the same again.
    proxy->clearRequests();
    // Scripted three times although one request is expected, so repeated ones would get the same
    // page and show in the count.
    proxy->failNext(firstPage, 3, 200,
        "<ListMultipartUploadsResult><IsTruncated>true</IsTruncated>"
            + entry("listed.bin", "only", "2024-01-01T10:00:00Z") + "</ListMultipartUploadsResult>");
    EXPECT_EQ(findExistingMultipartUpload(client(), *bucket, key), QStringLiteral("only"));
    EXPECT_EQ(proxy->count(firstPage), 1);
}

TEST_F(S3rverMultipart, PartListingsFollowTheMarkerAndStopAtZero)
{
    const QString key = QStringLiteral("parts.bin");
    const auto partEntry = [](int n) {
        return "<Part><PartNumber>" + QByteArray::number(n)
            + "</PartNumber><LastModified>2024-01-01T00:00:00Z</LastModified><ETag>\"e"
            + QByteArray::number(n) + "\"</ETag><Size>5</Size></Part>";
    };
    const FaultProxy::Matcher listParts = [path = objectPath(key)](const FaultProxy::Request &r) {
        return r.method == "GET" && r.path() == path && r.query().startsWith("uploadId=u1");
    };
    // The two pages are told apart by the marker in the query: none for the first, 2 for the
    // second.
    proxy->failNext(FaultProxy::Matcher([listParts](const FaultProxy::Request &r) {
        return listParts(r) && !r.query().contains("part-number-marker");
    }),
        1, 200,
        "<ListPartsResult><IsTruncated>true</IsTruncated><NextPartNumberMarker>2</NextPartNumberMarker>"
            + partEntry(1) + partEntry(2) + "</ListPartsResult>");
    proxy->failNext(FaultProxy::Matcher([listParts](const FaultProxy::Request &r) {
        return listParts(r) && r.query().contains("part-number-marker=2");
    }),
        1, 200,
        "<ListPartsResult><IsTruncated>true</IsTruncated><NextPartNumberMarker>0</NextPartNumberMarker>"
            + partEntry(3) + "</ListPartsResult>");
    const QList<S3UploadedPart> parts = listUploadParts(client(), *bucket, key, QStringLiteral("u1"));
    ASSERT_EQ(parts.size(), 3);
    // The server sends the ETag in quotes; the list holds it without them.
    EXPECT_EQ(parts[2].etag, QStringLiteral("e3"));
    // The second page claims to be truncated but gives 0 as its next marker. Following that would
    // start again at part 1, so the listing ends after two requests.
    EXPECT_EQ(proxy->count(listParts), 2);
}

TEST_F(S3rverMultipart, TheJobReportsProgressAndItsResultOnItsThread)
{
    const QByteArray data = pattern(2 * kPart + 3, 11);
    MultipartUploadJob job(client(), *bucket, QStringLiteral("job.bin"), fileWith(data), options());
    QList<qint64> progress;
    QString etag;
    // Starts with a text that is not empty, so the check for an empty error also proves that
    // finished was delivered.
    QString error = QStringLiteral("unset");
    QObject::connect(&job, &MultipartUploadJob::progress, [&](qint64 sent) { progress << sent; });
    QObject::connect(&job, &MultipartUploadJob::finished, [&](const QString &e, const QString &failure) {
        etag = e;
        error = failure;
    });
    job.start();
    // Keeps the event loop running while it waits, for at most 30 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !job.isRunning(); }, 30000));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_FALSE(etag.isEmpty());
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), data.size());

    MultipartUploadJob cancelled(
        client(), *bucket, QStringLiteral("job-cancelled.bin"), fileWith(data), options());
    QObject::connect(&cancelled, &MultipartUploadJob::finished,
        [&](const QString &, const QString &failure) { error = failure; });
    // Cancelled before it starts: start() must not forget the request, and the job still has to
    // report its end through finished.
    cancelled.cancel();
    cancelled.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cancelled.isRunning(); }, 30000));
    EXPECT_EQ(error, QStringLiteral("User request"));
    EXPECT_FALSE(objectExists(QStringLiteral("job-cancelled.bin")));
}
