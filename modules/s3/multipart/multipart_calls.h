#pragma once

#include "core/network/http_client.h"
#include "s3/multipart/multipart_records.h"
#include "s3/requests/s3_client.h"

#include <QList>
#include <QString>

#include <optional>

namespace halvane {

// The multipart requests of the S3 client. Each blocks until the service answers (run it on a
// worker thread) and throws the client's errors.

// One page of the bucket's unfinished uploads below a prefix.
S3MultipartUploadsPage listMultipartUploads(const S3Client &client, const QString &bucket,
    const QString &prefix, const std::optional<QString> &keyMarker,
    const std::optional<QString> &uploadIdMarker, const QString &delimiter = QString());
// Every unfinished upload whose key is exactly `key`, over all pages, in listing order. A
// truncated page that gives no new marker ends the search, since asking again would not advance.
QList<S3MultipartUploadInfo> listUploadsOfKey(
    const S3Client &client, const QString &bucket, const QString &key);
// The id of the unfinished upload of the key initiated last (the first seen among equal times).
std::optional<QString> findExistingMultipartUpload(
    const S3Client &client, const QString &bucket, const QString &key);

// One ListParts page after the part number marker (0: from the start).
S3PartsPage listPartsPage(const S3Client &client, const QString &bucket, const QString &key,
    const QString &uploadId, int partNumberMarker);
// Every part the service holds for the upload, over all pages.
QList<S3UploadedPart> listUploadParts(
    const S3Client &client, const QString &bucket, const QString &key, const QString &uploadId);

QString initiateMultipartUpload(
    const S3Client &client, const QString &bucket, const QString &key, const HttpHeaders &headers);
// The ETag of the finished object. A 200 reply that carries an Error element fails too.
QString completeMultipartUpload(const S3Client &client, const QString &bucket, const QString &key,
    const QString &uploadId, const QList<S3CompletedPart> &parts);
void deleteMultipartUpload(
    const S3Client &client, const QString &bucket, const QString &key, const QString &uploadId);

} // namespace halvane
