/*
 * Carries out single uploads, either to an rclone remote or through an S3 put, depending on the
 * profile. One entry point works through a queued item on the calling worker thread and leaves the
 * outcome in the item's status, error and etag. The other skips the queue, starts its own
 * background task and returns a future that fails when the upload does. Both turn exceptions into
 * a canceled or an error status with the same helpers. After a completed queued upload a thumbnail
 * may be made from the local file.
 */
#include "transfers/upload_transfer_item.h"

#include "browser/entries/entry_types.h"
#include "browser/listings/folder_contents.h"
#include "core/logging/logger.h"
#include "core/update/app_version.h"
#include "crypto/name_cipher.h"
#include "profiles/profile_encryption.h"
#include "profiles/profile_options.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_worker.h"
#include "rclone/operations/rclone_listing.h"
#include "rclone/operations/rclone_operations.h"
#include "s3/multipart/multipart_file_upload.h"
#include "s3/replies/s3_error_message.h"
#include "transfers/file_modified_time.h"
#include "transfers/progress_gate.h"
#include "transfers/s3_put_object_upload.h"
#include "transfers/transfer_manager.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent>

namespace halvane {

namespace {

Logger &log()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

// Rethrows the stored exception to sort it by type. An HttpError also counts when the token is
// already cancelled, because a request cut off by the cancel may be reported as some other network
// error. Other types give false even then.
bool isCancellation(std::exception_ptr failure, const CancelToken &cancel)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TransferCancelledError &) {
        return true;
    } catch (const UploadCancelledError &) {
        return true;
    } catch (const HttpError &error) {
        return error.kind() == HttpError::Kind::Cancelled || cancel.isCancelled();
    } catch (...) {
        return false;
    }
}

QString failureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return s3ErrorMessage(error);
    } catch (...) {
        // Reached by exceptions that do not derive from std::exception and so have no text to
        // show.
        return QStringLiteral("Unknown failure");
    }
}

// The reply error of an rclone copy, raised.
void raiseReplyError(const RcloneRpcResult &result)
{
    // rclone reports a failed copy in its reply and not by throwing. Without this check such a
    // copy would be marked completed.
    if (result.error)
        throw StorageOperationError(*result.error);
}

} // namespace

// Builds the entry from the item alone, without asking the storage. The id and the parent keep the
// stored, possibly encrypted key, while the name and the path are decrypted for display.
FileEntryPtr uploadedEntryFor(const TransferItem &item, const std::optional<StorageProfile> &profile)
{
    const QString plainPath = decryptPathForConfig(
        item.remoteKey, profile ? encryptionConfigOf(*profile) : std::optional<EncryptionConfig>());
    FileEntry entry;
    entry.id = item.remoteKey;
    entry.name = plainPath.section(QLatin1Char('/'), -1);
    entry.filePath = plainPath;
    // For an S3 upload this is the number of bytes sent, so the encrypted size when the profile
    // encrypts.
    entry.file_size = item.totalBytes;
    const qsizetype slash = item.remoteKey.lastIndexOf(QLatin1Char('/'));
    // "docs/2024/a.txt" gives the parent "docs/2024"; a key without a slash lies in the root and
    // gets an empty parent.
    entry.parent_id = slash < 0 ? QString() : item.remoteKey.left(slash);
    entry.created_at = QDateTime::currentDateTimeUtc();
    entry.updated_at = item.localModifiedAt;
    const QString name = *entry.name;
    // Only the last dot counts: "photo.tar.GZ" is looked up as "gz". A name without a dot, or with
    // an extension that has no known type, becomes "file".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const std::optional<QString> kind
        = dot < 0 ? std::nullopt : entryTypeForExtension(name.mid(dot + 1).toLower());
    entry.type = kind.value_or(QStringLiteral("file"));
    entry.etag = item.etag;
    return makeFileEntry(std::move(entry));
}

namespace {

// Only a completed upload of a file the profile makes thumbnails of; a failure here leaves the
// upload completed.
void makeThumbnailAfterUpload(const TransferItem &item, const StorageProfile &profile,
    const FileEntryPtr &stored, const UploadThumbnailMaker &maker)
{
    // An unset thumbnail option counts as enabled, and so does an unset remote save option further
    // down.
    if (item.status != TransferQueueStatus::completed || !stored || !maker.make || !item.localPath
        || !profile.thumbnailsGenerationEnabled.value_or(true))
        return;
    const QString name = stored->displayName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    // Without a canMake callback each extension is passed on to make.
    if (maker.canMake && !maker.canMake(extension))
        return;
    try {
        maker.make(profile, *stored, *item.localPath, profile.thumbnailRemoteSave.value_or(true));
    } catch (...) {
        log().warning(QStringLiteral("Preupload thumbnail generation failed for: ") + item.displayName,
            failureText(std::current_exception()));
    }
}

} // namespace

// Blocks until the upload has ended. The caller reads the result from the item, whose status is
// then completed, canceled or error; a failed upload is not thrown.
void uploadTransferItem(TransferItem &item, const StorageProfile &profile, const UploadWorkerContext &context)
{
    QElapsedTimer sinceMessage;
    sinceMessage.start();
    bool sentOnce = false;
    // Captures locals by reference, so it is valid only during this call. That is enough because
    // s3PutObjectUpload returns its result directly and the callback is not kept afterwards by
    // this function.
    const auto onProgress = [&](qint64 sent) {
        // Polled on each progress call, even when no message is sent, so that a cancel is noticed
        // while data is moving.
        if (context.pollCancel)
            context.pollCancel();
        item.status = TransferQueueStatus::inProgress;
        // Kept at or below the total: 120 bytes reported for a total of 100 are shown as 100.
        item.doneBytes = item.totalBytes ? std::min(sent, *item.totalBytes) : sent;
        // The first call is sent at once, later ones only after more than 150 ms. Calls at 10, 100
        // and 170 ms send the first and the third. A skipped value does no harm, since the caller
        // posts the final item itself.
        if (!sentOnce || sinceMessage.elapsed() > 150) {
            sentOnce = true;
            sinceMessage.restart();
            if (context.sendUpdate)
                context.sendUpdate(item);
        }
    };
    if (!item.appVersion)
        item.appVersion = appVersion();

    FileEntryPtr stored;
    try {
        // An item can be cancelled while it waits in the pool; it then ends here before the file
        // is looked at.
        if (context.cancel.isCancelled())
            throw TransferCancelledError();
        const QString localPath = item.localPath.value_or(QString());
        const QFileInfo info(localPath);
        // False for a missing file, for a folder and for the empty path used when none is set.
        if (!info.isFile())
            throw StorageOperationError(QStringLiteral("The file to upload does not exist: ") + localPath);
        const qint64 mtimeMs = fileModifiedMs(localPath);
        // Read again at upload time, replacing the time noted when the item was queued, as the
        // file may have changed while it waited.
        item.localModifiedAt = QDateTime::fromMSecsSinceEpoch(mtimeMs, Qt::UTC);

        if (isRcloneProfile(profile)) {
            // The plain file size, because the encryption settings are not applied in this branch.
            // No progress callback is passed either.
            item.totalBytes = info.size();
            // result() blocks this thread until the rclone worker has answered. The lambda owns
            // copies of what it needs, as it runs on another thread.
            const RcloneRpcResult result
                = runInRcloneWorker([remote = *profile.rcloneRemoteName, localPath, key = item.remoteKey,
                                        group = rcloneJobGroup(item)] {
                      return rcloneCopyLocalFile(getRcloneBridge(), remote, localPath, key, group);
                  }).result();
            raiseReplyError(result);
            // Not final yet: if the lookup below finds nothing, the handler overwrites this with
            // an error.
            item.status = TransferQueueStatus::completed;
            // The remote's own record of what it stored: a copy reported done that left nothing is
            // a failure.
            const std::optional<RcloneListEntry> stat
                = runInRcloneWorker([remote = *profile.rcloneRemoteName, key = item.remoteKey] {
                      return rcloneStatEntry(getRcloneBridge(), remote, key);
                  }).result();
            if (!stat)
                throw StorageOperationError(
                    QStringLiteral("The uploaded file is not on the remote: ") + item.remoteKey);
            stored = fileEntryFromRcloneItem(*stat);
        } else {
            const std::optional<EncryptionConfig> encryption = encryptionConfigOf(profile);
            // The bytes really sent: the encrypted size when encrypting.
            item.totalBytes = uploadSizeToSend(info.size(), encryption);
            S3PutObjectRequest request;
            request.filePath = localPath;
            request.key = item.remoteKey;
            request.metadata = uploadMetadataHeaders(profile, mtimeMs);
            request.encryption = encryption;
            request.onProgress = onProgress;
            request.cancel = context.cancel;
            request.stateStore = context.stateStore;
            request.knownAbsent = context.knownAbsent;
            const UploadResult result = s3PutObjectUpload(profile, request);
            // Ends at the full total even if the last progress call reported less or none came.
            item.doneBytes = item.totalBytes;
            item.status = TransferQueueStatus::completed;
            item.etag = result.etag;
            stored = uploadedEntryFor(item, profile);
        }
    } catch (...) {
        // Taken before pollCancel runs, so the original failure is what gets classified.
        const std::exception_ptr failure = std::current_exception();
        // rclone ends a job stopped by the item's cancel as a failed copy: it was the cancel.
        if (context.pollCancel)
            context.pollCancel();
        // The second test is for rclone, whose failure arrives as a plain StorageOperationError
        // that isCancellation does not recognise. For S3 that type stays an error even after a
        // cancel.
        if (isCancellation(failure, context.cancel)
            || (isRcloneProfile(profile) && context.cancel.isCancelled())) {
            item.status = TransferQueueStatus::canceled;
        } else {
            item.status = TransferQueueStatus::error;
            item.error = failureText(failure);
        }
        return;
    }
    // Runs on the same thread before returning, so the caller reports the completed upload only
    // after the thumbnail attempt.
    makeThumbnailAfterUpload(item, profile, stored, context.thumbnails);
}

// Bypasses the queue and its concurrency limit. A missing profile is reported through a failed
// future, so callers have one place to handle errors.
QFuture<TransferItem> uploadFileImmediately(TransferManager &manager, const ImmediateUpload &upload)
{
    const std::optional<StorageProfile> profile = manager.currentProfile();
    if (!profile)
        return QtFuture::makeExceptionalFuture<TransferItem>(std::make_exception_ptr(
            StorageOperationError(QStringLiteral("No storage connection is selected"))));
    const std::optional<EncryptionConfig> encryption = encryptionConfigOf(*profile);

    TransferItem item;
    item.batchId = upload.batchId;
    item.localPath = upload.filePath;
    item.remoteKey = encryptPathForConfig(upload.remotePath, encryption);
    item.displayName = upload.remotePath.section(QLatin1Char('/'), -1);
    item.status = TransferQueueStatus::inProgress;
    item.transferType = upload.type;
    item.createdAt = QDateTime::currentDateTimeUtc();
    item.direction = TransferDirection::upload;
    // A file path takes precedence over bytes; with neither, the upload is empty and the size is
    // 0.
    const qint64 plainSize
        = upload.filePath ? QFileInfo(*upload.filePath).size() : upload.bytes.value_or(QByteArray()).size();
    item.totalBytes = isRcloneProfile(*profile) ? plainSize : uploadSizeToSend(plainSize, encryption);
    item.appVersion = appVersion();
    item.cancelToken = CancelToken();
    item.cancellation = item.cancelToken;
    item.profile = profile;
    // Registered before the work starts, so later updates refer to a transfer the manager already
    // holds. Unregistered uploads send no progress and no end state, only the change notification.
    if (upload.registerTransfer)
        manager.putTransfer(item);
    manager.notifyTransfersChanged();

    QPointer<TransferManager> target(&manager);
    const bool registerTransfer = upload.registerTransfer;
    std::optional<qint64> mtimeMs;
    if (upload.filePath)
        mtimeMs = fileModifiedMs(*upload.filePath);
    else if (upload.modTimeSeconds)
        mtimeMs = qint64(*upload.modTimeSeconds * 1000.0);
    // Has to come before the lambdas below, which copy the item and would otherwise miss the time.
    if (mtimeMs)
        item.localModifiedAt = QDateTime::fromMSecsSinceEpoch(*mtimeMs, Qt::UTC);

    // The gate is shared because the lambda is copied into the task and the request; separate
    // gates would each let messages through. The captured item is a snapshot in which only
    // doneBytes is replaced per message.
    auto progress = [target, registerTransfer, item, gate = std::make_shared<ProgressGate>()](qint64 sent) {
        if (!registerTransfer || !gate->pass())
            return;
        QMetaObject::invokeMethod(
            target,
            [target, item, sent] {
                if (!target)
                    return;
                TransferItem update = item;
                update.doneBytes = sent;
                target->applyTransferUpdate(update, true, false);
            },
            Qt::QueuedConnection);
    };

    // Runs on Qt's global thread pool with its own copies. Failures are caught and returned inside
    // the item, so that the continuation can store the end state before it throws.
    QFuture<TransferItem> work = QtConcurrent::run([item, profile = *profile, encryption, upload, mtimeMs,
                                                       progress]() mutable {
        try {
            if (isRcloneProfile(profile)) {
                RcloneRpcResult result;
                if (upload.filePath) {
                    log().fine(QStringLiteral("Rclone upload request. ID: ") + item.remoteKey);
                    result = runInRcloneWorker([remote = *profile.rcloneRemoteName, path = *upload.filePath,
                                                   key = item.remoteKey, group = rcloneJobGroup(item)] {
                        return rcloneCopyLocalFile(getRcloneBridge(), remote, path, key, group);
                    }).result();
                } else {
                    log().fine(QStringLiteral("Rclone upload STREAM request. ID: ") + item.remoteKey);
                    std::optional<double> modTime;
                    if (mtimeMs)
                        modTime = double(*mtimeMs) / 1000.0;
                    result = runInRcloneWorker(
                        [remote = *profile.rcloneRemoteName, bytes = upload.bytes.value_or(QByteArray()),
                            key = item.remoteKey, group = rcloneJobGroup(item), modTime] {
                            return rcloneUploadBytes(getRcloneBridge(), remote, bytes, key, modTime, group);
                        }).result();
                }
                raiseReplyError(result);
            } else {
                S3PutObjectRequest request;
                std::shared_ptr<QBuffer> buffer;
                if (upload.filePath) {
                    request.filePath = upload.filePath;
                } else {
                    // Shared with the stream callback, which keeps the buffer alive for as long as
                    // any copy of the request can still read from it.
                    buffer = std::make_shared<QBuffer>();
                    buffer->setData(upload.bytes.value_or(QByteArray()));
                    buffer->open(QIODevice::ReadOnly);
                    request.stream = [buffer](char *data, qint64 max) { return buffer->read(data, max); };
                    request.streamSize = buffer->size();
                    request.nameHint = upload.nameHint;
                }
                request.key = item.remoteKey;
                request.metadata = uploadMetadataHeaders(profile, mtimeMs);
                request.encryption = encryption;
                request.force = upload.force;
                request.onProgress = progress;
                request.cancel = *item.cancelToken;
                item.etag = s3PutObjectUpload(profile, request).etag;
                item.doneBytes = item.totalBytes;
            }
            item.status = TransferQueueStatus::completed;
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            if (isCancellation(failure, *item.cancelToken)) {
                item.status = TransferQueueStatus::canceled;
            } else {
                item.status = TransferQueueStatus::error;
                item.error = failureText(failure);
            }
        }
        return item;
    });
    // Continues in the manager's thread, where the manager may be changed. The end state is
    // applied first, because the throws below leave the function.
    return work.then(&manager, [target, registerTransfer](TransferItem item) {
        if (target) {
            if (registerTransfer)
                target->applyTransferUpdate(item, true, false);
            target->notifyTransfersChanged();
        }
        // A cancel gets its own exception type, so the caller can tell it from a real failure.
        if (item.status == TransferQueueStatus::canceled)
            throw TransferCancelledError();
        if (item.status == TransferQueueStatus::error)
            throw StorageOperationError(item.error.value_or(QString()));
        return item;
    });
}

} // namespace halvane
