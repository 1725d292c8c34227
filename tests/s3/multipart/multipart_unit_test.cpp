// What of multipart uploads needs no service: reply parsing, the completion body, the back-off, the
// multipart decision and the local upload records.
#include "profiles/storage_profile.h"
#include "s3/multipart/multipart_file_upload.h"
#include "s3/multipart/multipart_records.h"
#include "s3/multipart/multipart_upload.h"
#include "s3/requests/retry_backoff.h"
#include "s3/replies/s3_xml.h"
#include "s3/multipart/upload_state_store.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace halvane;
using namespace std::chrono_literals;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// A null marker or truncated leaves its element out, which is how the tests pass {} for a missing
// one. The parts are pasted in as they are, so a caller can hand over malformed ones.
QByteArray partsXml(const QByteArray &marker, const QByteArray &truncated, const QByteArray &parts)
{
    return "<?xml version=\"1.0\"?><ListPartsResult xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">"
           "<Bucket>b</Bucket><Key>k</Key><UploadId>u</UploadId>"
        + (marker.isNull() ? QByteArray() : "<NextPartNumberMarker>" + marker + "</NextPartNumberMarker>")
        + (truncated.isNull() ? QByteArray() : "<IsTruncated>" + truncated + "</IsTruncated>") + parts
        + "</ListPartsResult>";
}

// Number and size are plain text so that a test can write values that are not numbers; a null etag
// leaves out the ETag element.
QByteArray part(const QByteArray &number, const QByteArray &etag, const QByteArray &size)
{
    return "<Part><PartNumber>" + number
        + "</PartNumber><LastModified>2024-01-01T00:00:00.000Z</LastModified>"
        + (etag.isNull() ? QByteArray() : "<ETag>" + etag + "</ETag>") + "<Size>" + size + "</Size></Part>";
}

} // namespace

TEST(PartsPage, ReadsPartsMarkersAndTruncation)
{
    const S3PartsPage page = parsePartsPage(partsXml(
        "2", "true", part("1", "\"aa\"", "5242880") + part("2", "\"\"bb\"\"", "7") + part("x", {}, "big")));
    EXPECT_TRUE(page.isTruncated);
    EXPECT_EQ(page.nextPartNumberMarker, 2);
    ASSERT_EQ(page.parts.size(), 3);
    EXPECT_EQ(page.parts[0].etag, QStringLiteral("aa"));
    EXPECT_EQ(page.parts[0].size, 5242880);
    // One pair of quotes only.
    EXPECT_EQ(page.parts[1].etag, QStringLiteral("\"bb\""));
    // Text in PartNumber or Size leaves the field empty but keeps the part in the list, so callers
    // must check the optionals before using them.
    EXPECT_FALSE(page.parts[2].partNumber);
    EXPECT_FALSE(page.parts[2].etag);
    EXPECT_FALSE(page.parts[2].size);
}

TEST(PartsPage, MarkerZeroOrMissingMeansNoNextPageAndTextFails)
{
    // A page can say it is truncated and still give no marker to go on from, so a paging loop
    // cannot rely on isTruncated alone.
    EXPECT_FALSE(parsePartsPage(partsXml("0", "true", {})).nextPartNumberMarker);
    EXPECT_FALSE(parsePartsPage(partsXml({}, "TRUE", {})).nextPartNumberMarker);
    // The flag is read without regard to case, and a missing one counts as false.
    EXPECT_TRUE(parsePartsPage(partsXml({}, "TRUE", {})).isTruncated);
    EXPECT_FALSE(parsePartsPage(partsXml({}, {}, {})).isTruncated);
    // Unlike a part's number, a marker that is not a number fails the whole page.
    EXPECT_THROW(parsePartsPage(partsXml("next", "true", {})), S3XmlMissingElementError);
    // PartNumber, Size and LastModified are required.
    EXPECT_THROW(parsePartsPage(partsXml({}, {}, "<Part><PartNumber>1</PartNumber></Part>")),
        S3XmlMissingElementError);
}

TEST(UploadsPage, ReadsUploadsAndMarkers)
{
    // The two uploads differ on purpose: the first has empty Initiator and Owner elements and a
    // time with milliseconds, the second has no Key and a time without them. Both must be read.
    const S3MultipartUploadsPage page = parseMultipartUploadsPage(
        "<ListMultipartUploadsResult><IsTruncated>true</IsTruncated><NextKeyMarker>k</NextKeyMarker>"
        "<Upload><Key>k</Key><UploadId>one</UploadId><Initiator/><Owner/><StorageClass>STANDARD</"
        "StorageClass>"
        "<Initiated>2024-03-01T10:00:00.000Z</Initiated></Upload>"
        "<Upload><UploadId>two</UploadId><Initiated>2024-03-01T11:00:00Z</Initiated></Upload>"
        "</ListMultipartUploadsResult>");
    EXPECT_TRUE(page.isTruncated);
    EXPECT_EQ(page.nextKeyMarker, QStringLiteral("k"));
    EXPECT_FALSE(page.nextUploadIdMarker);
    ASSERT_EQ(page.uploads.size(), 2);
    EXPECT_EQ(page.uploads[0].uploadId, QStringLiteral("one"));
    EXPECT_FALSE(page.uploads[1].key);
    EXPECT_LT(page.uploads[0].initiated, page.uploads[1].initiated);
    // A missing Key was accepted above, but an upload with nothing except a Key is refused.
    EXPECT_THROW(parseMultipartUploadsPage("<R><Upload><Key>k</Key></Upload></R>"), S3XmlMissingElementError);
}

TEST(CompletionBody, NamesEachPartWithEtagThenNumber)
{
    // The ETag text is escaped, so a&b becomes a&amp;b and cannot break the XML. Parts appear in
    // the order given.
    EXPECT_EQ(completeMultipartUploadXml({ { QStringLiteral("a&b"), 1 }, { QStringLiteral("c"), 2 } }),
        QStringLiteral("<CompleteMultipartUpload><Part><ETag>a&amp;b</ETag><PartNumber>1</PartNumber></Part>"
                       "<Part><ETag>c</ETag><PartNumber>2</PartNumber></Part></CompleteMultipartUpload>"));
}

// The expected values fit 400 ms doubled per further failure, times 0.75 + 0.5 * u. For failed = 4
// and u = 0 that is 3200 * 0.75 = 2400; for failed = 1 and u = 0.999 it is 499.8, cut to 499.
// Twelve failures would give 819200 ms, so the cap of 30000 applies.
TEST(Backoff, DoublesWithSpreadAndCap)
{
    struct Case
    {
        int failed;
        double u;
        qint64 ms;
    };
    for (const Case &c : { Case { 1, 0.0, 300 }, Case { 1, 0.5, 400 }, Case { 1, 0.999, 499 },
             Case { 2, 0.5, 800 }, Case { 4, 0.5, 3200 }, Case { 4, 0.0, 2400 }, Case { 12, 0.5, 30000 } }) {
        EXPECT_EQ(backoffDelay(c.failed, c.u).count(), c.ms) << c.failed << " " << c.u;
    }
    // The random variant cannot be compared with one value, so repeated draws are held to the
    // range of a first failure: 300 ms included, 500 ms excluded.
    for (int i = 0; i < 50; ++i) {
        const auto delay = randomBackoffDelay(1);
        EXPECT_GE(delay, 300ms);
        EXPECT_LT(delay, 500ms);
    }
}

TEST(MultipartDecision, FollowsThresholdPartSizeAndMd5)
{
    struct Case
    {
        // Unset differs from false: an unset flag lets the size decide, while false keeps even 500
        // MiB in a single request.
        std::optional<bool> multipart;
        // With MD5 on, the part size replaces the threshold as the limit: exactly 10 MiB still
        // goes in one request, one byte more is split.
        std::optional<bool> md5;
        qint64 size;
        bool expected;
    };
    // Threshold 210 MiB and part size 10 MiB by default.
    const Case cases[] = {
        { std::nullopt, std::nullopt, 210 * MiB - 1, false },
        { std::nullopt, std::nullopt, 210 * MiB, true },
        { false, std::nullopt, 500 * MiB, false },
        { std::nullopt, true, 10 * MiB, false },
        { std::nullopt, true, 10 * MiB + 1, true },
    };
    for (const Case &c : cases) {
        StorageProfile profile(
            QStringLiteral("b"), QStringLiteral("k"), QStringLiteral("s"), QStringLiteral("e"));
        profile.multipartUploadEnabled = c.multipart;
        profile.md5VerificationEnabled = c.md5;
        EXPECT_EQ(shouldUploadMultipart(profile, c.size), c.expected) << c.size;
    }
    // The two settings contradict each other once the file exceeds one part, and 11 MiB does. The
    // call must then throw instead of choosing one of them.
    StorageProfile md5WithoutMultipart;
    md5WithoutMultipart.multipartUploadEnabled = false;
    md5WithoutMultipart.md5VerificationEnabled = true;
    try {
        shouldUploadMultipart(md5WithoutMultipart, 11 * MiB);
        // Without this line a call that returns normally would let the test pass.
        FAIL() << "no error";
    } catch (const StorageOperationError &error) {
        EXPECT_EQ(
            error.message(), QStringLiteral("MD5 verification requires multipart upload to be enabled"));
    }
}

TEST(MultipartOptions, ComeFromTheProfileWithinBounds)
{
    StorageProfile profile;
    // Below the lower bound, so the options must come out with 10 MiB instead.
    profile.multipartPartSize = 4 * MiB;
    profile.concurrentUploadTransfers = 0;
    profile.md5VerificationEnabled = true;
    profile.uploadTimeoutMsec = 1234;
    const MultipartFileUploadOptions options = multipartOptionsForProfile(profile);
    EXPECT_EQ(options.partSize, 10 * MiB);
    // A stored 0 would start no part at all.
    EXPECT_EQ(options.partsInFlight, 1);
    EXPECT_TRUE(options.contentMd5);
    EXPECT_EQ(options.partTimeout, 1234ms);
    // MD5 verification is still on in the profile; a managed user id alone turns the part
    // checksums off. The options are built anew because the earlier ones were made before this
    // change.
    profile.managedUserId = QStringLiteral("user");
    EXPECT_FALSE(multipartOptionsForProfile(profile).contentMd5);
}

TEST(UploadStateStore, KeepsRecordsAcrossInstancesAndDropsBrokenOnes)
{
    const QString dir = test::makeTempDir(QStringLiteral("states"));
    UploadState state;
    state.service = QStringLiteral("127.0.0.1:9000");
    state.bucket = QStringLiteral("bkt");
    state.key = QStringLiteral("dir/a b?.bin");
    state.uploadId = QStringLiteral("id-1");
    state.source = { 15 * MiB, 1700000000123, 5 * MiB };
    state.headers = { { "Content-Type", "video/mp4" }, { "x-amz-meta-mtime", "1700000000" } };
    // Part 2 is absent, as parts sent in parallel may finish out of order; the record must keep
    // the gap and not renumber.
    state.parts = { { 1, { QStringLiteral("e1"), 5 * MiB } }, { 3, { QStringLiteral("e3"), 5 * MiB } } };
    // Each step builds its own store, so whatever is read back has passed through the folder on
    // disk.
    UploadStateStore(dir).save(state);
    // The record names a private upload: the folder and the file are ours alone.
    EXPECT_EQ(test::modeOf(dir), 0700);
    for (const QString &name : QDir(dir).entryList({ QStringLiteral("*.json") }))
        EXPECT_EQ(test::modeOf(dir + QLatin1Char('/') + name), 0600) << name.toStdString();

    const std::optional<UploadState> loaded
        = UploadStateStore(dir).load(state.service, state.bucket, state.key);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->uploadId, state.uploadId);
    EXPECT_EQ(loaded->parts, state.parts);
    EXPECT_EQ(loaded->source, state.source);
    // Header order and the case of header names do not matter: Content-Type was saved and
    // content-type is asked for. Values do matter, as the next check shows with an mtime one
    // higher.
    EXPECT_TRUE(loaded->continues(
        { { "x-amz-meta-mtime", "1700000000" }, { "content-type", "video/mp4" } }, state.source));
    EXPECT_FALSE(loaded->continues(
        { { "x-amz-meta-mtime", "1700000001" }, { "content-type", "video/mp4" } }, state.source));
    // The headers are the same here, but the source's second number is one higher, which is enough
    // to refuse the old upload.
    EXPECT_FALSE(loaded->continues(state.headers, { 15 * MiB, 1700000000124, 5 * MiB }));
    EXPECT_FALSE(UploadStateStore(dir).load(state.service, state.bucket, QStringLiteral("other")));
    EXPECT_EQ(UploadStateStore(dir).all().size(), 1);

    // A damaged record is not trusted: it is dropped, and the next upload starts afresh.
    const QString file = dir + QLatin1Char('/') + QDir(dir).entryList({ QStringLiteral("*.json") }).first();
    // JSON cut off in the middle, as a half-written file would be.
    test::writeFile(file, "{\"version\":1,\"uploadId\":");
    EXPECT_FALSE(UploadStateStore(dir).load(state.service, state.bucket, state.key));
    // Loading is what deletes the damaged file, so this check has to come after the load.
    EXPECT_FALSE(QFile::exists(file));

    // The record was dropped just now, so it is saved again to give remove something to delete.
    UploadStateStore(dir).save(state);
    UploadStateStore(dir).remove(state.service, state.bucket, state.key);
    EXPECT_TRUE(UploadStateStore(dir).all().isEmpty());
}

TEST(PartRetryRule, RetriesTransportAndServiceFailuresOnly)
{
    struct Case
    {
        // An exception_ptr lets one table hold unrelated exception types and hands them over as a
        // failed part would.
        std::exception_ptr failure;
        bool retried;
    };
    const Case cases[] = {
        { std::make_exception_ptr(HttpError(HttpError::Kind::Network, QStringLiteral("reset"))), true },
        { std::make_exception_ptr(HttpError(HttpError::Kind::Timeout, QStringLiteral("slow"))), true },
        { std::make_exception_ptr(HttpError(HttpError::Kind::Cancelled, QStringLiteral("stop"))), false },
        { std::make_exception_ptr(StorageOperationError(QStringLiteral("bad"))), true },
        { std::make_exception_ptr(std::logic_error("bug")), false },
        { std::make_exception_ptr(std::bad_alloc()), false },
    };
    // The type alone does not decide: HttpError is retried for Network and Timeout but not for
    // Cancelled, since a retry would undo the stop. A logic error or lack of memory is not retried
    // either.
    for (const Case &c : cases)
        EXPECT_EQ(isRetryablePartError(c.failure), c.retried);
}
