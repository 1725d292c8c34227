#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace halvane {

// A part of an upload as the completion request names it.
struct S3CompletedPart
{
    std::optional<QString> etag;
    int partNumber = 0;

    bool operator==(const S3CompletedPart &) const = default;
};

// One "Part" of a ListParts reply.
struct S3UploadedPart
{
    std::optional<QString> etag; // one pair of quotes removed
    std::optional<int> partNumber; // absent when the reply's text is not a number
    std::optional<qint64> size;
};

// One ListParts reply.
struct S3PartsPage
{
    std::optional<int> nextPartNumberMarker; // absent when missing or "0"
    bool isTruncated = false;
    QList<S3UploadedPart> parts;
};

// One "Upload" of a ListMultipartUploads reply.
struct S3MultipartUploadInfo
{
    QDateTime initiated;
    std::optional<QString> key;
    std::optional<QString> uploadId;
};

// One ListMultipartUploads reply.
struct S3MultipartUploadsPage
{
    bool isTruncated = false;
    std::optional<QString> nextKeyMarker;
    std::optional<QString> nextUploadIdMarker;
    QList<S3MultipartUploadInfo> uploads;
};

// Readers of the replies; they throw S3XmlParseError or S3XmlMissingElementError.
S3PartsPage parsePartsPage(const QByteArray &body);
S3MultipartUploadsPage parseMultipartUploadsPage(const QByteArray &body);
// The first UploadId anywhere in an initiate reply.
QString parseInitiateUploadId(const QByteArray &body);

// The CompleteMultipartUpload body: the parts in the order given, without declaration or
// namespace.
QString completeMultipartUploadXml(const QList<S3CompletedPart> &parts);

} // namespace halvane
