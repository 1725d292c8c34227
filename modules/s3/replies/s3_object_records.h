#pragma once

#include "s3/requests/s3_response.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace halvane {

// The head of an object.
struct S3ObjectStat
{
    qint64 size = 0;
    std::optional<QString> etag; // one pair of quotes removed
    QDateTime lastModified;
    // The reply headers that describe the object, names and values as received.
    QList<QPair<QByteArray, QByteArray>> metadata;

    QByteArray metadataValue(const QByteArray &lowerName) const;
};

// One object, or one version of it, to delete.
struct ObjectVersionRef
{
    QString key;
    std::optional<QString> versionId;

    bool operator==(const ObjectVersionRef &) const = default;
};

struct S3CopyResult
{
    QString eTag;
};

struct S3PutResult
{
    std::optional<QString> etag;
    std::optional<QString> versionId;
};

// One key that a batch delete did not remove.
struct S3DeleteError
{
    QString key;
    std::optional<QString> versionId;
    QString code;
    QString message;
};

struct S3DeleteObjectsResult
{
    QList<ObjectVersionRef> deleted; // empty in quiet mode
    QList<S3DeleteError> errors;
};

// The headers of a HEAD reply that describe the object (content headers, x-amz-meta-*, ...).
QList<QPair<QByteArray, QByteArray>> filterObjectMetadata(
    const QList<QPair<QByteArray, QByteArray>> &headers);
// Builds the head from a reply; throws when content-length or last-modified is missing.
S3ObjectStat objectStatFromResponse(const S3Response &response);

QString deleteObjectsXml(const QList<ObjectVersionRef> &objects, bool quiet);
S3DeleteObjectsResult parseDeleteObjectsResult(const QByteArray &body);
QString createBucketXml(const QString &region);
S3CopyResult parseCopyResult(const QByteArray &body);

// Standard base64 of the MD5 of the bytes.
QByteArray s3ContentMd5(const QByteArray &data);

// An HTTP date ("Wed, 21 Oct 2015 07:28:00 GMT"); text after the seconds is ignored. UTC when the
// text ends with "GMT", local time otherwise; invalid when it does not parse.
QDateTime parseHttpDate(const QString &text);

QString ensureTrailingSlashUnlessEmpty(const QString &text);

template <typename T> QList<QList<T>> splitIntoBatches(const QList<T> &items, qsizetype batchSize = 1000)
{
    QList<QList<T>> batches;
    for (qsizetype i = 0; i < items.size(); i += batchSize)
        batches.append(items.mid(i, batchSize));
    return batches;
}

} // namespace halvane
