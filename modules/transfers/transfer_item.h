#pragma once

#include "core/network/http_client.h"
#include "core/settings/shared_enums.h"
#include "profiles/storage_profile.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace halvane {

class UploadWorkerChannel;

// One upload, download, backup upload, offline copy or archive download. Copies are cheap: the
// cancel handles and the worker channel are shared between them.
struct TransferItem
{
    QString batchId;
    std::optional<QString> localPath;
    // Already encrypted when the profile encrypts file names.
    QString remoteKey;
    QString displayName;
    std::optional<QString> etag;
    TransferQueueStatus status = TransferQueueStatus::queued;
    FileTransferType transferType = FileTransferType::upload;
    QDateTime createdAt;
    TransferDirection direction = TransferDirection::upload;
    std::optional<QDateTime> localModifiedAt;
    std::optional<qint64> totalBytes;
    std::optional<qint64> doneBytes;
    std::optional<QString> appVersion;
    // The user text of the failure.
    std::optional<QString> error;
    std::optional<CancelToken> cancelToken;
    // Fires for an item wherever it is (queued, waiting for a worker, running).
    std::optional<CancelToken> cancellation;
    // The profile the item was made for; it never goes to another one.
    std::optional<StorageProfile> profile;
    std::shared_ptr<UploadWorkerChannel> workerChannel;

    // 1 when completed, else done / total when both are set and total is not 0, else 0.
    double progressFraction() const;
    bool isFinished() const;
    // What a background worker gets: everything but etag, doneBytes and workerChannel.
    TransferItem workerCopy() const;
};

// Lower-case hex of SHA-256 over UTF-8(remoteKey), a zero byte and the type's name: one key has
// one upload id and one download id, whatever the batch.
QString transferItemId(const TransferItem &item);

// The rclone statistics group of one item's job: the batch id and the item id. Stopping it stops
// that item alone, never its running siblings of the batch.
QString rcloneJobGroup(const TransferItem &item);

// One local file to upload.
struct UploadSource
{
    std::optional<QString> localPath;
    QString name;
    std::optional<qint64> size;
    // Key of the destination folder; "" for the root of the store.
    QString targetPrefix;
};

// A profile's identity for matching items to the profile they were made for.
QString transferProfileIdentity(const StorageProfile &profile);

} // namespace halvane
