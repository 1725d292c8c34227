/*
 * Wraps the S3 multipart requests as blocking calls: build an S3RequestTarget, send it through the
 * client's requester, have checkS3Response judge the reply, then parse the body where a result is
 * wanted. An upload runs from initiateMultipartUpload, whose id the part listing, completion and
 * deletion need, to either completeMultipartUpload or deleteMultipartUpload. The two listing loops
 * carry the markers of one page into the request for the next and stop when these no longer move.
 * No state is kept between calls.
 */
#include "s3/multipart/multipart_calls.h"

#include "s3/replies/s3_errors.h"
#include "s3/replies/s3_listing.h"
#include "s3/replies/s3_xml.h"

namespace halvane {

namespace {

using namespace std::chrono_literals;

// Set for the completion request alone; the other calls here pass no time-out of their own.
constexpr auto kCompleteTimeout = 120s;

} // namespace

S3MultipartUploadsPage listMultipartUploads(const S3Client &client, const QString &bucket,
    const QString &prefix, const std::optional<QString> &keyMarker,
    const std::optional<QString> &uploadIdMarker, const QString &delimiter)
{
    checkBucketName(bucket);
    checkPrefixLength(prefix);
    S3RequestTarget target;
    target.bucket = bucket;
    // The nullopt makes "uploads" a parameter without a value, which is how S3 tells this listing
    // from one of objects.
    target.query = { { QStringLiteral("uploads"), std::nullopt }, { QStringLiteral("prefix"), prefix } };
    // An empty delimiter means none; Swift would take it literally and list every upload as a
    // common prefix instead.
    if (!delimiter.isEmpty())
        target.query.append({ QStringLiteral("delimiter"), delimiter });
    if (keyMarker)
        target.query.append({ QStringLiteral("key-marker"), keyMarker });
    if (uploadIdMarker)
        target.query.append({ QStringLiteral("upload-id-marker"), uploadIdMarker });
    const S3Response response = client.requester().sendS3Request(target);
    checkS3Response(response);
    return parseMultipartUploadsPage(response.body);
}

QList<S3MultipartUploadInfo> listUploadsOfKey(
    const S3Client &client, const QString &bucket, const QString &key)
{
    checkBucketName(bucket);
    checkObjectName(key);
    QList<S3MultipartUploadInfo> found;
    std::optional<QString> keyMarker;
    std::optional<QString> uploadIdMarker;
    for (;;) {
        // The key serves as the prefix, so the page may hold longer keys too: a search for
        // "logs/a" also brings "logs/a.txt". The comparison below drops those, and uploads without
        // a key as well.
        const S3MultipartUploadsPage page
            = listMultipartUploads(client, bucket, key, keyMarker, uploadIdMarker, QString());
        for (const S3MultipartUploadInfo &upload : page.uploads) {
            if (upload.key == key)
                found.append(upload);
        }
        if (!page.isTruncated)
            break;
        // Empty marker elements (Swift writes them) give nothing to continue from.
        const auto marker = [](const std::optional<QString> &text) {
            return text && !text->isEmpty() ? text : std::nullopt;
        };
        const std::optional<QString> nextKey = marker(page.nextKeyMarker);
        const std::optional<QString> nextUploadId = marker(page.nextUploadIdMarker);
        // The markers count as a pair because one key can have many uploads: going from ("a",
        // "u1") to ("a", "u2") is progress although the key stays. Getting ("a", "u2") again, or
        // no marker at all, ends the loop.
        const bool advances
            = (nextKey || nextUploadId) && (nextKey != keyMarker || nextUploadId != uploadIdMarker);
        if (!advances)
            break;
        keyMarker = nextKey;
        uploadIdMarker = nextUploadId;
    }
    return found;
}

std::optional<QString> findExistingMultipartUpload(
    const S3Client &client, const QString &bucket, const QString &key)
{
    std::optional<S3MultipartUploadInfo> latest;
    for (const S3MultipartUploadInfo &upload : listUploadsOfKey(client, bucket, key)) {
        if (!latest || upload.initiated > latest->initiated)
            latest = upload;
    }
    // Empty both when the key has no unfinished upload and when the latest one was listed without
    // an id.
    return latest ? latest->uploadId : std::nullopt;
}

// Does not check the bucket and key names itself; listUploadParts does so once before its loop,
// and a direct caller has to do the same.
S3PartsPage listPartsPage(const S3Client &client, const QString &bucket, const QString &key,
    const QString &uploadId, int partNumberMarker)
{
    S3RequestTarget target;
    target.bucket = bucket;
    target.key = key;
    target.query = { { QStringLiteral("uploadId"), uploadId } };
    if (partNumberMarker != 0)
        target.query.append({ QStringLiteral("part-number-marker"), QString::number(partNumberMarker) });
    const S3Response response = client.requester().sendS3Request(target);
    checkS3Response(response);
    return parsePartsPage(response.body);
}

QList<S3UploadedPart> listUploadParts(
    const S3Client &client, const QString &bucket, const QString &key, const QString &uploadId)
{
    checkBucketName(bucket);
    checkObjectName(key);
    QList<S3UploadedPart> parts;
    int marker = 0;
    for (;;) {
        const S3PartsPage page = listPartsPage(client, bucket, key, uploadId, marker);
        // Appended before the stop test, so the parts of the last page are kept. With markers 0,
        // 1000, 1500 three pages are read; the marker strictly grows, which bounds the loop.
        parts.append(page.parts);
        // A marker that does not move forward would ask for the same page again.
        if (!page.isTruncated || !page.nextPartNumberMarker || *page.nextPartNumberMarker <= marker)
            break;
        marker = *page.nextPartNumberMarker;
    }
    return parts;
}

QString initiateMultipartUpload(
    const S3Client &client, const QString &bucket, const QString &key, const HttpHeaders &headers)
{
    S3RequestTarget target = checkedObjectTarget("POST", bucket, key);
    target.rawQuery = QStringLiteral("uploads");
    // Headers that describe the finished object, such as its content type, belong to this request;
    // the completion below sends none.
    target.headers = headers;
    const S3Response response = client.requester().sendS3Request(target);
    checkS3Response(response, 200);
    return parseInitiateUploadId(response.body);
}

QString completeMultipartUpload(const S3Client &client, const QString &bucket, const QString &key,
    const QString &uploadId, const QList<S3CompletedPart> &parts)
{
    S3RequestTarget target = checkedObjectTarget("POST", bucket, key);
    target.query = { { QStringLiteral("uploadId"), uploadId } };
    S3SendOptions options;
    // The parts go out in the order of the list. S3 expects ascending part numbers, so the caller
    // has to pass them sorted.
    options.body = completeMultipartUploadXml(parts).toUtf8();
    options.timeout = kCompleteTimeout;
    const S3Response response = client.requester().sendS3Request(target, options);
    checkS3Response(response, 200);
    // The service sends 200 before it has assembled the object; a failure then comes in the body.
    const XmlElement root = parseXml(response.body);
    // The root is tested separately, since a failure may be the whole document or sit inside
    // another element. This comes before the ETag search so that a reported error is thrown with
    // the service's own record.
    const XmlElement *error = root.name == u"Error" ? &root : root.firstDescendant(u"Error");
    if (error) {
        const S3ErrorRecord record = S3ErrorRecord::fromXml(*error);
        throw S3ResponseError(record.message, record, response);
    }
    const XmlElement *etag = root.name == u"ETag" ? &root : root.firstDescendant(u"ETag");
    if (!etag)
        throw S3XmlMissingElementError(QStringLiteral("The completion reply has no ETag"));
    return stripOneQuotePair(etag->text());
}

void deleteMultipartUpload(
    const S3Client &client, const QString &bucket, const QString &key, const QString &uploadId)
{
    S3RequestTarget target = checkedObjectTarget("DELETE", bucket, key);
    target.query = { { QStringLiteral("uploadId"), uploadId } };
    const S3Response response = client.requester().sendS3Request(target);
    // S3 answers a successful abort with 204 and no body, so there is nothing to parse.
    checkS3Response(response, 204);
}

} // namespace halvane
