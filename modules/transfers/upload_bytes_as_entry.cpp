/*
 * Creates an empty file in the current storage. Name, key and entry are prepared on the calling
 * thread; the request runs on a QtConcurrent thread, and the future carries the entry or the
 * thrown error. A missing profile or name gives a future that has already failed, so callers
 * handle every StorageOperationError raised here in one place.
 */
#include "transfers/upload_bytes_as_entry.h"

#include "browser/entries/entry_types.h"
#include "core/util/text_helpers.h"
#include "crypto/content_format.h"
#include "crypto/name_cipher.h"
#include "profiles/profile_encryption.h"
#include "profiles/profile_options.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_worker.h"
#include "rclone/operations/rclone_operations.h"
#include "s3/replies/storage_operation_error.h"
#include "transfers/s3_put_object_upload.h"
#include "transfers/transfer_manager.h"

#include <QDateTime>
#include <QtConcurrent>

namespace halvane {

QFuture<FileEntryPtr> uploadBytesAsEntry(
    TransferManager &manager, const QString &fileName, const FileEntryPtr &folder)
{
    const std::optional<StorageProfile> profile = manager.currentProfile();
    if (!profile)
        return QtFuture::makeExceptionalFuture<FileEntryPtr>(std::make_exception_ptr(
            StorageOperationError(QStringLiteral("No storage connection is selected"))));
    // Trimmed again after the slashes go, as a space may have stood before them: "a / " becomes
    // "a". A name of slashes alone ends up empty and is refused.
    QString name = fileName.trimmed();
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    name = name.trimmed();
    if (name.isEmpty())
        return QtFuture::makeExceptionalFuture<FileEntryPtr>(
            std::make_exception_ptr(StorageOperationError(QStringLiteral("The file needs a name"))));
    const QString plainPath = folder ? ensureTrailingSlash(folder->filePath.value_or(folder->id)) + name : name;
    const std::optional<EncryptionConfig> encryption = encryptionConfigOf(*profile);
    // The store gets this key as the object's name and the entry gets it as its id, while name and
    // filePath keep the plain text.
    const QString key = encryptPathForConfig(plainPath, encryption);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    const QDateTime now = QDateTime::currentDateTimeUtc();

    FileEntry entry;
    entry.id = key;
    entry.name = name;
    entry.filePath = plainPath;
    entry.file_size = encryption ? encryptedSizeFromPlain(0, encryption->v2CipherEnabled) : 0;
    entry.parent_id = folder ? folder->id : QString();
    entry.created_at = now;
    entry.updated_at = now;
    entry.type = (extension.isEmpty() ? std::nullopt : entryTypeForExtension(extension))
                     .value_or(QStringLiteral("file"));

    // Everything is captured by value, and neither manager nor folder is used inside, so the task
    // does not depend on how long they live.
    return QtConcurrent::run([profile = *profile, key, extension, now, encryption, entry]() {
        const qint64 nowMs = now.toMSecsSinceEpoch();
        if (isRcloneProfile(profile)) {
            const RcloneRpcResult result = runInRcloneWorker([remote = *profile.rcloneRemoteName, key, nowMs] {
                return rcloneUploadBytes(getRcloneBridge(), remote, QByteArray(), key,
                    double(nowMs / 1000), randomAlphanumeric(12));
            }).result();
            if (result.error)
                throw StorageOperationError(*result.error);
        } else {
            S3PutObjectRequest request;
            request.stream = [](char *, qint64) { return qint64(0); };
            request.streamSize = 0;
            request.nameHint = extension;
            request.key = key;
            // The time is cut to whole seconds, as in the rclone branch: 1234567 ms becomes
            // 1234000.
            request.metadata = uploadMetadataHeaders(profile, nowMs / 1000 * 1000);
            request.encryption = encryption;
            s3PutObjectUpload(profile, request);
        }
        return makeFileEntry(entry);
    });
}

} // namespace halvane
