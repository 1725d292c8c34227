// Reading S3 XML replies into records, tolerant of unknown elements, strict on required ones.
#include "s3/replies/s3_listing.h"
#include "s3/replies/s3_object_records.h"
#include "s3/requests/s3_uri_encoding.h"
#include "s3/replies/s3_xml.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace halvane;

// Runs literal XML and header lists through the reply parsers and checks the records that come
// out, then does the same for the helpers that build request bodies, encode keys and split
// batches. Unknown elements are skipped and absent optional fields stay empty. A missing required
// element throws S3XmlMissingElementError, while text that is not well-formed XML throws
// S3XmlParseError. The tests share no state, and each holds its own sample reply.
TEST(ListObjectsReply, ReadsObjectsPrefixesAndShareExtensions)
{
    const QByteArray body = R"(<?xml version="1.0" encoding="UTF-8"?>
<ListBucketResult xmlns="http://s3.amazonaws.com/doc/2006-03-01/">
  <Name>bkt</Name><Prefix>dir/</Prefix><KeyCount>3</KeyCount><MaxKeys>1000</MaxKeys>
  <IsTruncated>True</IsTruncated><NextContinuationToken>tok+/=</NextContinuationToken>
  <FutureElement><Nested>ignored</Nested></FutureElement>
  <Contents><Key>dir/a &amp; b.txt</Key><LastModified>2009-10-12T17:50:30.000Z</LastModified>
    <ETag>""abc""</ETag><Size>434234</Size><StorageClass>STANDARD</StorageClass>
    <Owner><ID>id</ID><DisplayName>me</DisplayName></Owner><ShareKey>sk</ShareKey><ThumbKey>tk</ThumbKey></Contents>
  <Contents><Key>dir/no-etag</Key><Size>many</Size></Contents>
  <Contents><Key>dir/no-size</Key><ETag>"e"</ETag></Contents>
  <CommonPrefixes><Prefix>dir/sub/</Prefix></CommonPrefixes>
  <CommonPrefixes><Unknown/></CommonPrefixes>
  <ShareCommonPrefixes><Prefix>dir/shared/</Prefix></ShareCommonPrefixes>
</ListBucketResult>)";
    const S3ListObjectsPage page = parseListObjectsPage(body);
    // The reply says True with a capital, so the flag is read without regard to case.
    EXPECT_TRUE(page.isTruncated);
    // The token must come back character for character, as the next page is asked for with it.
    EXPECT_EQ(page.nextContinuationToken, QStringLiteral("tok+/="));
    ASSERT_EQ(page.objects.size(), 3);
    const S3ObjectInfo &first = page.objects[0];
    EXPECT_EQ(first.key, QStringLiteral("dir/a & b.txt"));
    // All the quotes around the value are stripped, here two on each side.
    EXPECT_EQ(first.eTag, QStringLiteral("abc"));
    EXPECT_EQ(first.size, 434234);
    EXPECT_EQ(first.lastModified, QDateTime(QDate(2009, 10, 12), QTime(17, 50, 30), QTimeZone::utc()));
    EXPECT_EQ(first.storageClass, QStringLiteral("STANDARD"));
    EXPECT_EQ(first.shareKey, QStringLiteral("sk"));
    EXPECT_EQ(first.thumbKey, QStringLiteral("tk"));
    // An entry without an ETag is still listed, with an empty tag.
    EXPECT_EQ(page.objects[1].eTag, QString());
    // A size that is not a number and a size that is absent both leave the field unset, so one odd
    // entry does not cost the whole page. The versions listing is stricter.
    EXPECT_FALSE(page.objects[1].size.has_value());
    EXPECT_FALSE(page.objects[2].size.has_value());
    EXPECT_FALSE(page.objects[2].shareKey.has_value());
    // The second CommonPrefixes has no Prefix but still counts as an entry. The missing element is
    // reported only when prefixText() is called on it, so the rest of the page stays usable.
    ASSERT_EQ(page.prefixes.size(), 2);
    EXPECT_EQ(page.prefixes[0].prefixText(), QStringLiteral("dir/sub/"));
    EXPECT_THROW(page.prefixes[1].prefixText(), S3XmlMissingElementError);
    ASSERT_EQ(page.sharePrefixes.size(), 1);
    EXPECT_EQ(page.sharePrefixes[0].prefix, QStringLiteral("dir/shared/"));
    // The owner prints as empty although the reply gave an ID and a display name.
    EXPECT_EQ(first.toString(),
        QStringLiteral(
            "Object{eTag: abc, key: dir/a & b.txt, lastModified: 2009-10-12T17:50:30.000Z, owner: Owner{}, "
            "size: 434234, storageClass: STANDARD, shareKey: sk, thumbKey: tk}"));
}

TEST(ListObjectsReply, PlainS3PageHasNoShareFieldsAndEndsUntruncated)
{
    const S3ListObjectsPage page
        = parseListObjectsPage("<ListBucketResult><IsTruncated>false</IsTruncated></ListBucketResult>");
    EXPECT_FALSE(page.isTruncated);
    // An absent token is unset, not an empty string.
    EXPECT_FALSE(page.nextContinuationToken.has_value());
    EXPECT_TRUE(page.objects.isEmpty());
    EXPECT_TRUE(page.sharePrefixes.isEmpty());
}

TEST(ListObjectsReply, RequiredAndMalformed)
{
    // The listing above accepts entries with little more than a Key, so it is the missing Key that
    // makes this one throw.
    EXPECT_THROW(
        parseListObjectsPage("<ListBucketResult><Contents/></ListBucketResult>"), S3XmlMissingElementError);
    // Empty input, plain text, crossed tags and an undeclared entity all have to end in the same
    // exception type.
    for (const QByteArray &bad : { QByteArray(), QByteArray("not xml"), QByteArray("<a><b></a>"),
             QByteArray("<a>&undeclared;</a>") }) {
        try {
            parseListObjectsPage(bad);
            FAIL() << "accepted: " << bad.toStdString();
        } catch (const S3XmlParseError &error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("XmlParseError: ")));
            // The parser's own wording is swapped for a fixed text meant for users. Other messages
            // pass through unchanged, as the last checks of this test show.
            EXPECT_EQ(malformedXmlMessage(QString::fromUtf8(error.what())),
                QStringLiteral("Received malformed XML response. Check your S3 provider health status, if "
                               "problem persists contact support."));
        }
    }
    // External entities are never read.
    try {
        // The parser may refuse the document or leave the entity unexpanded, and both pass. Only
        // the content of the local file turning up in the text fails the test.
        EXPECT_FALSE(parseXml("<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>")
                         .text()
                         .contains(QStringLiteral("root:")));
    } catch (const S3XmlParseError &) { }
    EXPECT_EQ(malformedXmlMessage(QStringLiteral("Expected a bucket")), QStringLiteral("Expected a bucket"));
    // This parser wording has no XmlParseError prefix but must be recognised as well.
    EXPECT_NE(malformedXmlMessage(QStringLiteral("Expected '<' but found 'x'")),
        QStringLiteral("Expected '<' but found 'x'"));
}

TEST(VersionsReply, ReadsVersionsAndDeleteMarkers)
{
    // The flags come in mixed case, and the marker's time has a one-digit fraction of a second;
    // both must be read.
    const QByteArray body = R"(<ListVersionsResult xmlns="http://s3.amazonaws.com/doc/2006-03-01/">
  <IsTruncated>true</IsTruncated><NextKeyMarker>k2</NextKeyMarker><NextVersionIdMarker>v2</NextVersionIdMarker>
  <Version><Key>k1</Key><VersionId>v1</VersionId><IsLatest>TRUE</IsLatest><LastModified>2024-01-01T00:00:00Z</LastModified>
    <ETag>"e1"</ETag><Size>5</Size><Owner><ID>o</ID></Owner><StorageClass>STANDARD</StorageClass></Version>
  <DeleteMarker><Key>k2</Key><VersionId>d1</VersionId><IsLatest>true</IsLatest><LastModified>2024-01-02T00:00:00.5Z</LastModified></DeleteMarker>
  <CommonPrefixes><Prefix>p/</Prefix></CommonPrefixes>
</ListVersionsResult>)";
    const S3ObjectVersionsPage page = parseObjectVersionsPage(body);
    EXPECT_TRUE(page.isTruncated);
    EXPECT_EQ(page.nextKeyMarker, QStringLiteral("k2"));
    EXPECT_EQ(page.nextVersionIdMarker, QStringLiteral("v2"));
    ASSERT_EQ(page.versions.size(), 1);
    // The quotes stay on this tag, unlike eTag in the object listing, so the two cannot be
    // compared directly.
    EXPECT_EQ(page.versions[0].etag, QStringLiteral("\"e1\""));
    EXPECT_TRUE(page.versions[0].isLatest);
    EXPECT_EQ(page.versions[0].size, 5);
    // Delete markers go into a list of their own, which is why versions holds one entry and not
    // two.
    ASSERT_EQ(page.deleteMarkers.size(), 1);
    EXPECT_EQ(page.deleteMarkers[0].versionId, QStringLiteral("d1"));
    EXPECT_TRUE(page.deleteMarkers[0].isLatest);
    EXPECT_EQ(page.commonPrefixes.size(), 1);
}

TEST(VersionsReply, AVersionWithoutANumericSizeFailsTheListing)
{
    // The entry has a key, version, flag, date, tag and storage class, so the absent Size is what
    // makes the parser throw.
    const QByteArray noSize = "<R><Version><Key>k</Key><VersionId>v</VersionId><IsLatest>true</IsLatest>"
                              "<LastModified>2024-01-01T00:00:00Z</LastModified><ETag>e</"
                              "ETag><StorageClass>S</StorageClass></Version></R>";
    EXPECT_THROW(parseObjectVersionsPage(noSize), S3XmlMissingElementError);
    QByteArray badSize = noSize;
    // Puts a Size in front of the only opening StorageClass tag. The value 12a must not be cut
    // down to 12; it is treated like a missing element.
    badSize.replace("<StorageClass>", "<Size>12a</Size><StorageClass>");
    EXPECT_THROW(parseObjectVersionsPage(badSize), S3XmlMissingElementError);
}

TEST(BucketListReply, ChildrenOfBucketsWhateverTheirNames)
{
    // The second child of Buckets is named Other yet is still read as a bucket, because position
    // counts here and not the element name.
    const QByteArray body = R"(<ListAllMyBucketsResult><Owner><ID>x</ID></Owner><Buckets>
  <Bucket><Name>one</Name><CreationDate>2020-01-01T00:00:00.000Z</CreationDate><IsDefault>True</IsDefault></Bucket>
  <Other><Name>two</Name><CreationDate>2021-01-01T00:00:00Z</CreationDate></Other>
</Buckets></ListAllMyBucketsResult>)";
    const QList<S3BucketInfo> buckets = parseBucketList(body);
    ASSERT_EQ(buckets.size(), 2);
    EXPECT_EQ(buckets[0].name, QStringLiteral("one"));
    EXPECT_TRUE(buckets[0].isDefault);
    EXPECT_EQ(buckets[1].name, QStringLiteral("two"));
    // Without an IsDefault element the flag is false.
    EXPECT_FALSE(buckets[1].isDefault);
    // An empty Buckets element means there are no buckets, which is a valid answer. A reply
    // without the element is an error, and so is a bucket without a creation date.
    EXPECT_TRUE(parseBucketList("<R><Buckets></Buckets></R>").isEmpty());
    EXPECT_THROW(parseBucketList("<R><Owner/></R>"), S3XmlMissingElementError);
    EXPECT_THROW(parseBucketList("<R><Buckets><Bucket><Name>x</Name></Bucket></Buckets></R>"),
        S3XmlMissingElementError);
}

TEST(VersioningReply, Status)
{
    EXPECT_EQ(parseVersioningConfig("<VersioningConfiguration><Status>Enabled</Status><MfaDelete>Disabled</"
                                    "MfaDelete></VersioningConfiguration>")
                  .status,
        QStringLiteral("Enabled"));
    // S3 sends an empty configuration for a bucket whose versioning was never set, so an unset
    // status has to stay distinct from a failure.
    EXPECT_FALSE(parseVersioningConfig("<VersioningConfiguration/>").status.has_value());
}

TEST(DeleteObjectsReply, PerKeyErrorsAndWholeRequestErrors)
{
    // S3 answers a batch delete with 200 even when some keys failed, so the failures can be
    // learned only from the Error elements in the body.
    const S3DeleteObjectsResult result
        = parseDeleteObjectsResult("<DeleteResult><Deleted><Key>a</Key></Deleted><Error><Key>b</"
                                   "Key><VersionId>v</VersionId><Code>AccessDenied</Code>"
                                   "<Message>Access Denied</Message></Error></DeleteResult>");
    ASSERT_EQ(result.deleted.size(), 1);
    ASSERT_EQ(result.errors.size(), 1);
    EXPECT_EQ(result.errors[0].key, QStringLiteral("b"));
    EXPECT_EQ(result.errors[0].code, QStringLiteral("AccessDenied"));
    // An Error as the root element has no key but still counts as one failure, so it cannot pass
    // for an empty result.
    EXPECT_EQ(parseDeleteObjectsResult("<Error><Code>InternalError</Code></Error>").errors.size(), 1);
    // An empty body means no errors here, while the object listing refuses it as malformed.
    EXPECT_TRUE(parseDeleteObjectsResult("").errors.isEmpty());
}

TEST(RequestBodies, DeleteXmlQuietModeAndEscaping)
{
    const QList<ObjectVersionRef> refs { { QStringLiteral("a&<b>"), std::nullopt },
        { QStringLiteral("c"), QStringLiteral("v1") } };
    // The reference without a version gets no VersionId element, and markup characters in the key
    // are escaped so that they cannot break the document.
    EXPECT_EQ(deleteObjectsXml(refs, true),
        QStringLiteral(
            "<Delete><Object><Key>a&amp;&lt;b&gt;</Key></Object><Object><Key>c</Key><VersionId>v1</VersionId>"
            "</Object><Quiet>true</Quiet></Delete>"));
    // With quiet mode off the Quiet element is left out altogether, not written as false.
    EXPECT_TRUE(deleteObjectsXml(refs, false).endsWith(QStringLiteral("</Object></Delete>")));
    EXPECT_EQ(createBucketXml(QStringLiteral("eu-west-1")),
        QStringLiteral("<CreateBucketConfiguration><LocationConstraint>eu-west-1</LocationConstraint></"
                       "CreateBucketConfiguration>"));
    // This is the Base64 form of the 16 raw digest bytes, as the Content-MD5 header wants it, not
    // the hex form.
    EXPECT_EQ(s3ContentMd5("hello"), "XUFAKrxLKna5cZ2REBfFkg==");
    // Here the slash is escaped like other reserved characters. A copy source keeps its slashes,
    // since they separate the bucket and the key segments, but still turns a plus into %2B so that
    // it is not read as a space.
    EXPECT_EQ(encodeUriComponent(QStringLiteral("docs/a b.txt")), "docs%2Fa%20b.txt");
    EXPECT_EQ(encodeCopySource(QStringLiteral("bkt/docs/a b(1)+.txt")), "bkt/docs/a%20b(1)%2B.txt");
}

TEST(CopyReply, NeedsETagAndLastModified)
{
    EXPECT_EQ(parseCopyResult("<CopyObjectResult><LastModified>2024-01-01T00:00:00.000Z</"
                              "LastModified><ETag>\"9b2c\"</ETag></CopyObjectResult>")
                  .eTag,
        QStringLiteral("9b2c"));
    // Both fields are required: leaving out either the date or the tag throws.
    EXPECT_THROW(
        parseCopyResult("<CopyObjectResult><ETag>\"x\"</ETag></CopyObjectResult>"), S3XmlMissingElementError);
    EXPECT_THROW(
        parseCopyResult(
            "<CopyObjectResult><LastModified>2024-01-01T00:00:00Z</LastModified></CopyObjectResult>"),
        S3XmlMissingElementError);
}

TEST(ObjectHead, FromReplyHeaders)
{
    S3Response response;
    response.status = 200;
    response.headers = { { "content-length", "42" }, { "etag", "\"abc\"" },
        { "last-modified", "Wed, 21 Oct 2015 07:28:00 GMT" }, { "content-type", "text/plain" },
        { "x-amz-meta-mtime", "1700" }, { "date", "x" },
        { "x-amz-server-side-encryption-aws-kms-key-id", "k" }, { "x-amz-storage-class", "STANDARD" } };
    const S3ObjectStat stat = objectStatFromResponse(response);
    EXPECT_EQ(stat.size, 42);
    EXPECT_EQ(stat.etag, QStringLiteral("abc"));
    EXPECT_EQ(stat.lastModified, QDateTime(QDate(2015, 10, 21), QTime(7, 28), QTimeZone::utc()));
    // Four of the eight headers count as metadata. The mtime entry keeps its full x-amz-meta-
    // name, so look-ups must use that too.
    EXPECT_EQ(stat.metadata.size(), 4);
    EXPECT_EQ(stat.metadataValue("x-amz-meta-mtime"), "1700");
    // Each round drops one header from a fresh copy, so each is shown to be required by itself.
    for (const QByteArray &missing : { QByteArray("content-length"), QByteArray("last-modified") }) {
        S3Response partial = response;
        partial.headers.removeIf([&](const auto &h) { return h.first == missing; });
        EXPECT_THROW(objectStatFromResponse(partial), StorageOperationError) << missing.toStdString();
    }
}

TEST(HttpDate, LenientAfterTheSeconds)
{
    // QDateTime equality compares instants, so the zone needs a check of its own.
    EXPECT_EQ(parseHttpDate(QStringLiteral("Fri, 24 May 2013 00:00:00 GMT")).timeZone(), QTimeZone::utc());
    EXPECT_EQ(parseHttpDate(QStringLiteral("Fri, 24 May 2013 00:00:00 GMT")),
        QDateTime(QDate(2013, 5, 24), QTime(0, 0), QTimeZone::utc()));
    // The zone may be missing, as long as the text up to the seconds can be read.
    EXPECT_EQ(parseHttpDate(QStringLiteral("Fri, 24 May 2013 10:11:12")).time(), QTime(10, 11, 12));
    // Unreadable text gives an invalid date and no exception, so callers have to test isValid().
    EXPECT_FALSE(parseHttpDate(QStringLiteral("yesterday")).isValid());
}

TEST(Batches, SplitInOrder)
{
    // The numbers 0 to 2000 split into 1000, 1000 and 1. The last batch holding just 2000 shows
    // that the order is kept and that nothing is lost at the edges.
    QList<int> items(2001);
    std::iota(items.begin(), items.end(), 0);
    const auto batches = splitIntoBatches(items);
    ASSERT_EQ(batches.size(), 3);
    EXPECT_EQ(batches[0].size(), 1000);
    EXPECT_EQ(batches[2], QList<int> { 2000 });
    // The empty prefix stands for the whole bucket, and a slash would turn it into a different
    // prefix.
    EXPECT_EQ(ensureTrailingSlashUnlessEmpty(QString()), QString());
    EXPECT_EQ(ensureTrailingSlashUnlessEmpty(QStringLiteral("a")), QStringLiteral("a/"));
    EXPECT_EQ(ensureTrailingSlashUnlessEmpty(QStringLiteral("a/")), QStringLiteral("a/"));
}

TEST(XmlDepth, SixtyFourLevelsAreReadAndOneMoreIsRefused)
{
    // Builds that many nested elements around a single x.
    const auto nested = [](int depth) {
        QByteArray xml;
        for (int i = 0; i < depth; ++i)
            xml += "<e>";
        xml += "x";
        for (int i = 0; i < depth; ++i)
            xml += "</e>";
        return xml;
    };
    // The limit is inclusive: level 64 is read and level 65 throws. The root's text() also gathers
    // text from its descendants, which is how the x comes back from the innermost element.
    EXPECT_EQ(parseXml(nested(64)).text(), QStringLiteral("x"));
    EXPECT_THROW(parseXml(nested(65)), S3XmlParseError);
}
