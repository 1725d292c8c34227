#pragma once

#include "browser/file_entry.h"
#include "transfers/transfer_item.h"

#include <QFuture>

#include <functional>
#include <memory>
#include <optional>

namespace halvane {

class TransferManager;
class UploadStateStore;

// The thumbnail made from the local file of a finished upload, handed over by the application
// (the media caches live outside the transfers). Both run on the upload's worker.
struct UploadThumbnailMaker
{
    // Whether a thumbnail can be made for a lower-case extension.
    std::function<bool(const QString &extension)> canMake;
    // Makes and caches the entry's thumbnail from the local file, and stores it beside the object
    // when `upload` is set. Blocks; throws on failure.
    std::function<void(
        const StorageProfile &profile, const FileEntry &entry, const QString &localFile, bool upload)>
        make;
};

// The entry of an uploaded object as the item knows it: the plain path from its key, its size and
// times.
FileEntryPtr uploadedEntryFor(const TransferItem &item, const std::optional<StorageProfile> &profile);

// Where a worker's upload reports to and how it learns of a cancel.
struct UploadWorkerContext
{
    // Receives item copies: at most one per 150 ms while it runs.
    std::function<void(const TransferItem &)> sendUpdate;
    // The cancel poll, run on every progress report.
    std::function<void()> pollCancel;
    CancelToken cancel;
    std::shared_ptr<UploadStateStore> stateStore;
    // Unset: no thumbnail is made before the upload is reported.
    UploadThumbnailMaker thumbnails;
    // See S3PutObjectRequest::knownAbsent.
    std::function<bool(const QString &key)> knownAbsent;
};

// The upload of one queued item inside its worker: rclone copy or the S3 upload, the stored
// object's entry (rclone asks the remote), the thumbnail from the local file when the profile
// makes them (a failure there is only logged), then the item's final state (completed, canceled
// or error with the user text). Blocks.
void uploadTransferItem(
    TransferItem &item, const StorageProfile &profile, const UploadWorkerContext &context);

// An upload started at once from the UI thread, outside the queue. The future gives the final
// item, or fails with the upload's failure.
struct ImmediateUpload
{
    std::optional<QString> filePath;
    // A stream: its bytes in memory.
    std::optional<QByteArray> bytes;
    QString remotePath; // plain; encrypted here when the profile encrypts names
    QString batchId;
    bool force = false;
    std::optional<QString> nameHint;
    FileTransferType type = FileTransferType::upload;
    bool registerTransfer = true;
    std::optional<double> modTimeSeconds; // for streams
};
QFuture<TransferItem> uploadFileImmediately(TransferManager &manager, const ImmediateUpload &upload);

} // namespace halvane
