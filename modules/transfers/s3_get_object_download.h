#pragma once

#include "core/network/http_client.h"
#include "profiles/storage_profile.h"
#include "s3/replies/storage_operation_error.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QFile;

namespace halvane {

struct DownloadResult
{
};

// An encrypted object read through a profile without an encryption password.
class MissingEncryptionKeyError : public StorageOperationError
{
public:
    MissingEncryptionKeyError()
        : StorageOperationError(
            QStringLiteral("The object is encrypted and the connection has no encryption password"))
    { }
};

struct S3GetObjectRequest
{
    QByteArray url;
    // Exactly one: an open, writable file, or a buffer.
    QFile *file = nullptr;
    QByteArray *outputBytes = nullptr;
    // Bytes received so far (before decryption). Called on the downloading thread.
    std::function<void(qint64)> onProgress;
    HttpHeaders headers;
    CancelToken cancel;
    // For the log line.
    QString key;
    // A share's content key, wrapped under the profile's data key (V2 objects).
    std::optional<QByteArray> shareContentKey;
    bool keepRemoteModTime = true;
    // The stored size from the listing. A file download of at least rangedFrom bytes reads the
    // object in rangedStreams ranged parts at once when the service and the format allow it.
    std::optional<qint64> storedSize;
    qint64 rangedFrom = 256LL * 1024 * 1024;
    int rangedStreams = 4;
};

// One object by a streamed GET, decrypted as it arrives when it is in an encrypted format (told
// by its first bytes), written to the file or the buffer. The reply must be 200, carry a
// Content-Length that the body matches and a Last-Modified; x-amz-meta-mtime, when present, is
// given to the file to the microsecond. Blocks: run it on a worker.
DownloadResult s3GetObjectDownload(const StorageProfile &profile, const S3GetObjectRequest &request);

// Sets a file's modification time from a decimal count of seconds since the epoch (a fraction
// allowed), to the microsecond. False when the text is not such a number or the call fails.
bool setFileTimeFromDecimalSeconds(const QString &path, const QByteArray &seconds);

} // namespace halvane
