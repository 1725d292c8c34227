#pragma once

#include "core/network/http_client.h"
#include "crypto/encryption_config.h"
#include "profiles/storage_profile.h"
#include "s3/replies/storage_operation_error.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace halvane {

class UploadStateStore;

struct UploadResult
{
    QString etag;
};

// The user stopped the transfer ("User request").
class TransferCancelledError : public StorageOperationError
{
public:
    explicit TransferCancelledError(QString message = QStringLiteral("User request"))
        : StorageOperationError(std::move(message))
    { }
};

// One object to store: a local file, or a stream of `streamSize` bytes.
struct S3PutObjectRequest
{
    std::optional<QString> filePath;
    std::function<qint64(char *data, qint64 max)> stream;
    qint64 streamSize = -1;
    std::optional<QString> nameHint;
    QString key;
    // x-amz-meta-mtime, user-agent, x-amz-storage-class.
    HttpHeaders metadata;
    std::optional<EncryptionConfig> encryption;
    bool force = false;
    std::optional<QString> contentType;
    std::function<void(qint64 bytesSent)> onProgress;
    CancelToken cancel;
    // Unfinished multipart uploads kept across restarts; the default folder when unset.
    std::shared_ptr<UploadStateStore> stateStore;
    // True when a listing showed that no object is stored at the key: the check for an
    // unchanged stored object is then left out.
    std::function<bool(const QString &key)> knownAbsent;
};

// The metadata headers of an upload: mtime (seconds with the milliseconds as the fraction) when
// known, user-agent, the profile's storage class when set.
HttpHeaders uploadMetadataHeaders(const StorageProfile &profile, std::optional<qint64> mtimeMs);

// The bytes an upload of `plainSize` sends: the encrypted size when encrypting.
qint64 uploadSizeToSend(qint64 plainSize, const std::optional<EncryptionConfig> &encryption);

// Stores the object: the pre-upload HEAD check, encryption streamed chunk by chunk, then one PUT
// or a multipart upload. Blocks: run it on a worker. Throws TransferCancelledError when
// cancelled, StorageOperationError kinds and HttpError otherwise.
UploadResult s3PutObjectUpload(const StorageProfile &profile, const S3PutObjectRequest &request);

} // namespace halvane
