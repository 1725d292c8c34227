#pragma once

#include "core/network/http_client.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

namespace halvane {

// What identifies the bytes of a resumable upload: an upload is continued only for the same
// source file, cut into parts of the same size, with the same object headers.
struct MultipartSource
{
    qint64 size = 0;
    qint64 mtimeMs = 0;
    qint64 partSize = 0;

    bool operator==(const MultipartSource &) const = default;
};

struct UploadStatePart
{
    QString etag;
    qint64 size = 0;

    bool operator==(const UploadStatePart &) const = default;
};

// The local record of one multipart upload that this application started and has not finished,
// kept so that the upload can be continued after a restart.
struct UploadState
{
    QString service; // host:port of the S3 endpoint
    QString bucket;
    QString key;
    QString uploadId;
    MultipartSource source;
    HttpHeaders headers; // of the initiate request: content type and metadata
    QMap<int, UploadStatePart> parts; // the parts the service confirmed
    qint64 createdMs = 0;

    QJsonObject toJson() const;
    // Absent for a record that does not read (wrong version, missing or mistyped fields).
    static std::optional<UploadState> fromJson(const QJsonObject &json);

    // Whether an upload started with these headers from this source may continue this one.
    bool continues(const HttpHeaders &otherHeaders, const MultipartSource &otherSource) const;
};

// Header lists compared as object metadata: names without case, order ignored.
bool sameObjectHeaders(const HttpHeaders &a, const HttpHeaders &b);

} // namespace halvane
