#pragma once

#include "transfers/transfer_item.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace halvane {

class TransferManager;
class UploadStateStore;

// Processors minus one, at least 1.
int uploadWorkerLimit();

struct UploadQueueOptions
{
    bool runSync = true;
    // Unfinished multipart uploads kept across restarts; the default folder when unset.
    std::shared_ptr<UploadStateStore> stateStore;
};

// Queues one upload item per source for the current profile (names encrypted when it asks),
// then runs the batch. The future gives the end-of-batch text.
QFuture<QString> enqueueUploadSources(TransferManager &manager, const QList<UploadSource> &sources,
    const QString &batchId = {}, UploadQueueOptions options = {});

// Queues one item per regular file below each folder, keys below the folder's own name (after the
// shown folder's decrypted path when there is one). Links are not followed; nothing is read
// twice. Returns the number queued; does not run the queue. Throws StorageOperationError when a
// folder cannot be listed.
int enqueueFolderUploads(TransferManager &manager, const QStringList &folders, const QString &batchId,
    const std::optional<QString> &shownFolderPath = std::nullopt);

// Runs the queue until it is empty on a pool of background workers, then reports the batch
// ("Uploads have finished" / "Some (n) uploads have failed") through the manager's snack.
QFuture<QString> runUploadQueue(
    TransferManager &manager, const QString &batchId, UploadQueueOptions options = {});

// The local paths of dropped URLs: the URL's own local path, never a rewritten text.
QStringList droppedLocalPaths(const QList<QUrl> &urls);

// Dropped files and folders become one batch below the shown folder (key and decrypted path,
// empty for the root). The future gives the end text, or fails with
// "Listing directories failed: ..." when a folder cannot be listed.
QFuture<QString> handleDropOnListing(TransferManager &manager, const QList<QUrl> &urls,
    const QString &folderKey, const std::optional<QString> &folderDecryptedPath = std::nullopt);

// The text of a finished batch.
QString uploadsFinishedText(qsizetype failed);

} // namespace halvane
