/*
 * Downloads a single stored file, from S3 or through rclone, either onto disk or into memory. A
 * disk download reserves its target and a temporary file beside it, fetches on a worker into the
 * temporary one and renames it into place; the outcome is then reported to the transfer manager. A
 * lighter object-based fetch reports through signals and has no transfer entry, and the text
 * preview is built on it. Both routes end in the same worker function, which picks the backend
 * from the profile. Progress goes from the worker to the owning object as queued calls.
 */
#include "transfers/download_entry.h"

#include "browser/entries/entry_paths.h"
#include "core/logging/logger.h"
#include "core/network/client_identity.h"
#include "core/util/text_helpers.h"
#include "profiles/profile_options.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_worker.h"
#include "rclone/operations/rclone_operations.h"
#include "s3/requests/s3_client.h"
#include "transfers/describe_transfer_error.h"
#include "transfers/progress_gate.h"
#include "transfers/s3_get_object_download.h"
#include "transfers/transfer_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStringDecoder>
#include <QtConcurrent>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace halvane {

namespace {

Logger &log()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

// The lower-case extension without its leading dots, and the name without it.
QPair<QString, QString> splitExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at the very start does not count, so ".profile" has no extension.
    if (dot <= 0)
        return { name, QString() };
    QString base = name.left(dot);
    // Repeated dots before the extension go too: "photo..JPG" gives "photo" and "jpg".
    while (base.endsWith(QLatin1Char('.')))
        base.chop(1);
    return { base, name.mid(dot + 1).toLower() };
}

// The longest file name the local file systems take, in bytes of the encoded name.
constexpr qsizetype kMaxFileNameBytes = 255;

// base + suffix within the file-name limit: the base loses whole characters from its end. Empty
// when even the suffix alone is too long.
QString fitFileName(QString base, const QString &suffix)
{
    // The limit counts encoded bytes, not characters. With UTF-8 names and the suffix " (1).txt"
    // (8 bytes), 247 bytes are left for the base, so 200 two-byte letters shrink to 123: 246 + 8 =
    // 254.
    while (QFile::encodeName(base + suffix).size() > kMaxFileNameBytes) {
        if (base.isEmpty())
            return {};
        // A character outside the basic plane takes two UTF-16 units; cutting just one would leave
        // half a character in the name.
        base.chop(base.size() >= 2 && base.back().isLowSurrogate() ? 2 : 1);
    }
    return base + suffix;
}

// Creates the file only when it does not exist (O_EXCL): 0 when this call made it, else errno
// (EEXIST when it was there already).
int createExclusively(const QString &path)
{
    // The check and the creation are one step in the kernel, so two downloads racing for a name
    // cannot both get 0.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

QString fileErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray objectUrl(const StorageProfile &profile, const DownloadSourceEntry &entry)
{
    // An entry that brings its own URL is fetched from there; only the others need a link signed
    // with the profile.
    if (entry.url)
        return *entry.url;
    return S3Client::fromProfile(profile).presignGetUrl(
        profile.bucketName, entry.key, S3Client::kMaxPresignedGetSeconds, QString(), entry.versionId);
}

// The download itself, on a worker: into `path` (an existing file we own) or into `bytes`.
void fetchEntry(const StorageProfile &profile, const DownloadSourceEntry &entry,
    const std::optional<QByteArray> &url, const QString &path, QByteArray *bytes, const CancelToken &cancel,
    const QString &group, const std::function<void(qint64)> &onProgress, bool keepRemoteModTime,
    qint64 rangedFrom = 256LL * 1024 * 1024)
{
    if (isRcloneProfile(profile)) {
        const QString remote = *profile.rcloneRemoteName;
        log().fine(QStringLiteral("Rclone download request. Src: ") + entry.filePath
            + QStringLiteral(". Dst: ") + path);
        // Both calls block this worker until the rclone job ends, and an exception from the job is
        // thrown again here.
        if (bytes) {
            *bytes = runInRcloneWorker([remote, src = entry.filePath, group] {
                return rcloneDownloadToBytes(getRcloneBridge(), remote, src, group);
            }).result();
        } else {
            runInRcloneWorker([remote, src = entry.filePath, path, group] {
                rcloneCopyRemoteFileToLocal(getRcloneBridge(), remote, src, path, group);
            }).waitForFinished();
        }
        // The rclone calls above receive the job group and not the token, so a cancel is noticed
        // only once they return.
        if (cancel.isCancelled())
            throw StorageOperationError(QStringLiteral("Download cancelled"));
        return;
    }
    S3GetObjectRequest request;
    // The caller's URL comes first, then the entry's own, then a freshly signed one.
    request.url = url ? *url : objectUrl(profile, entry);
    request.headers = { { "user-agent", clientIdentityString().toUtf8() } };
    request.cancel = cancel;
    request.key = entry.key;
    request.shareContentKey = entry.shareContentKey;
    request.keepRemoteModTime = keepRemoteModTime;
    request.onProgress = onProgress;
    request.storedSize = entry.size;
    request.rangedFrom = rangedFrom;
    // Declared outside the branch because the request keeps a pointer to it, which must stay valid
    // until the download call returns. It is never opened when the data goes to memory.
    QFile file(path);
    if (!bytes) {
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            throw StorageOperationError(QStringLiteral("Failed to open file for write"));
        request.file = &file;
    } else {
        request.outputBytes = bytes;
    }
    s3GetObjectDownload(profile, request);
}

} // namespace

DownloadSourceEntry downloadSourceOf(const FileEntry &entry)
{
    DownloadSourceEntry source;
    source.key = entry.id;
    source.name = entry.name;
    source.size = entry.file_size;
    // Entries without a separate path use their id as the path too, which is what rclone downloads
    // read.
    source.filePath = entry.filePath.value_or(entry.id);
    source.versionId = entry.versionId;
    source.shareContentKey = entry.share_cek;
    // An empty URL counts as none, so objectUrl signs one instead of requesting an empty address.
    if (entry.fullUrl && !entry.fullUrl->isEmpty())
        source.url = entry.fullUrl->toUtf8();
    return source;
}

QString uniqueNameCandidate(const QString &targetPath, const QString &entryName, int n)
{
    // The first try is the caller's path as given; numbering starts with the second. For
    // "Report.PDF", n = 2 gives "Report (2).pdf", since splitExtension lowers the case.
    if (n == 0)
        return targetPath;
    const auto [base, extension] = splitExtension(entryName);
    // The name comes from the store (a decrypted one may hold anything): it stays in the folder,
    // and within the file-name limit (a name near it shortens to make room for " (n)").
    const QString fitted = fitFileName(base, QStringLiteral(" (%1).").arg(n) + extension);
    // When even the suffix is over the limit, the full name is passed on unshortened.
    return joinLocalName(QFileInfo(targetPath).path(),
        fitted.isEmpty() ? base + QStringLiteral(" (%1).").arg(n) + extension : fitted);
}

QFuture<void> downloadEntryToFile(
    TransferManager &manager, const DownloadSourceEntry &entry, DownloadToFileOptions options)
{
    // For failures before a transfer is registered, so none of them shows up as a transfer entry.
    // Unless rethrowErrors is set, the future still ends normally and the log holds the only trace
    // of the failure.
    const auto fail = [&](const QString &message) {
        const auto error = std::make_exception_ptr(StorageOperationError(message));
        if (options.rethrowErrors)
            return QtFuture::makeExceptionalFuture(error);
        log().warning(QStringLiteral("Download transfer failed, fingerprint: NULL; Error: ") + message);
        return QtFuture::makeReadyFuture();
    };
    // One copy of the profile serves the whole download, so switching connections meanwhile does
    // not affect it.
    const std::optional<StorageProfile> profile = manager.currentProfile();
    if (!profile)
        return fail(QStringLiteral("No storage connection is selected"));
    const QString name = entry.name.value_or(QString());

    // The target: a free name reserved exclusively, or the given path.
    QString target;
    // True only when this call made the target as an empty placeholder. Failure paths delete the
    // target on this condition alone, so a file that was there before survives a failed download.
    bool targetCreated = false;
    if (options.findUniqueName) {
        // Tries the given path and then " (1)" up to " (99)"; a taken name is the only reason to
        // go on.
        for (int n = 0; n < 100 && target.isEmpty(); ++n) {
            QString candidate;
            try {
                candidate = uniqueNameCandidate(
                    options.targetPath, name.isEmpty() ? QFileInfo(options.targetPath).fileName() : name, n);
            } catch (const UnsafeLocalNameError &) {
                return fail(QStringLiteral("The file name cannot be used on this computer"));
            }
            const int error = createExclusively(candidate);
            if (error == 0) {
                log().info(QStringLiteral("Opening for write: ") + candidate);
                target = candidate;
                targetCreated = true;
            } else if (error == EEXIST) {
                log().warning(QStringLiteral("File already exists: ") + candidate);
            } else {
                // Another name would fail the same way (too long, no right to write, disk full).
                return fail(QStringLiteral("Failed to open file for write: ") + fileErrorText(error));
            }
        }
        if (target.isEmpty())
            return fail(QStringLiteral("Failed to open file for write"));
    } else {
        target = options.targetPath;
        // An existing target is left as it is until the final rename replaces it. If another
        // process creates the file between the check and the creation, the download goes on but
        // does not count the file as its own.
        if (options.reserveTarget && !QFileInfo::exists(target)) {
            targetCreated = createExclusively(target) == 0;
            if (!targetCreated && !QFileInfo::exists(target))
                return fail(QStringLiteral("Failed to open file for write"));
        }
    }

    // The temporary file next to it.
    const QFileInfo targetInfo(target);
    const auto [base, extension] = splitExtension(targetInfo.fileName());
    QString temp;
    int tempError = 0;
    for (int i = 0; i < 10 && temp.isEmpty(); ++i) {
        // The target's name with a random part, shortened to stay within the file-name limit.
        const QString random = randomAlphanumeric(8);
        QString name = fitFileName(base, QLatin1Char('.') + random + QLatin1Char('.') + extension);
        // The extension alone can be too long to leave room for the random part; then the target's
        // name is given up altogether.
        if (name.isEmpty())
            name = QLatin1Char('.') + random + QStringLiteral(".part");
        const QString candidate = targetInfo.path() + QLatin1Char('/') + name;
        tempError = createExclusively(candidate);
        if (tempError == 0) {
            log().info(QStringLiteral("Opening tmp file for write: ") + candidate);
            temp = candidate;
        } else if (tempError == EEXIST) {
            log().warning(QStringLiteral("Tmp file already exists: ") + candidate);
        } else {
            // A full disk or a missing right would stop the other names as well.
            break;
        }
    }
    if (temp.isEmpty()) {
        // Without this the empty placeholder would stay behind under the final name.
        if (targetCreated)
            QFile::remove(target);
        return fail(QStringLiteral("Failed to open tmp file for write")
            + (tempError != 0 && tempError != EEXIST ? QStringLiteral(": ") + fileErrorText(tempError)
                                                     : QString()));
    }

    TransferItem item;
    item.batchId = options.batchId;
    // Points at the temporary file while the download runs; the success handler changes it to the
    // target.
    item.localPath = temp;
    item.remoteKey = entry.key;
    item.displayName = name.isEmpty() ? QStringLiteral("Unknown") : name;
    item.status = TransferQueueStatus::inProgress;
    item.transferType = options.type;
    item.createdAt = QDateTime::currentDateTimeUtc();
    item.direction = TransferDirection::download;
    item.totalBytes = entry.size;
    item.profile = profile;
    item.cancelToken = CancelToken();
    item.cancellation = item.cancelToken;
    // Must come before the worker starts, so that progress and completion find the entry in the
    // manager.
    if (options.registerTransfer)
        manager.putTransfer(item);

    QPointer<TransferManager> owner(&manager);
    std::function<void(qint64)> onProgress = options.onProgress;
    // A caller's own progress callback replaces this one, and the manager then gets no progress
    // updates from here.
    if (!onProgress && options.registerTransfer) {
        onProgress = [owner, item, gate = std::make_shared<ProgressGate>()](qint64 received) {
            // Drops reports the gate does not let through, so that not every received block queues
            // a call to the manager.
            if (!gate->pass())
                return;
            QMetaObject::invokeMethod(
                owner,
                [owner, item, received] {
                    if (!owner)
                        return;
                    // A queued progress call can arrive after the download has ended. The captured
                    // item still says inProgress, so applying it would turn a finished transfer
                    // back into a running one.
                    const std::optional<TransferItem> stored = owner->activeTransfer(transferItemId(item));
                    if (stored && stored->isFinished())
                        return;
                    TransferItem update = item;
                    update.doneBytes = received;
                    owner->applyTransferUpdate(update, true, true);
                },
                Qt::QueuedConnection);
        };
    }

    const StorageProfile usedProfile = *profile;
    const bool rclone = isRcloneProfile(usedProfile);
    // The worker gets copies of everything and works on the temporary file alone until the rename.
    QFuture<void> work = QtConcurrent::run([usedProfile, entry, options, temp, target, item, onProgress,
                                               rclone] {
        fetchEntry(usedProfile, entry, options.url, temp, nullptr, *item.cancelToken, rcloneJobGroup(item),
            onProgress, options.keepRemoteModTime, options.rangedFrom);
        // fetchEntry passes keepRemoteModTime only to S3 requests, so for rclone the time is set
        // to now afterwards, still on the temporary file.
        if (rclone && !options.keepRemoteModTime) {
            QFile touched(temp);
            if (touched.open(QIODevice::ReadWrite))
                touched.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
        }
        // The last point at which a cancel counts; once the rename is done the download is
        // complete.
        if (item.cancelToken->isCancelled())
            throw StorageOperationError(QStringLiteral("Download cancelled"));
        // Atomic: the target is the old file or the whole new one, never a part.
        if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0)
            throw StorageOperationError(QStringLiteral("Failed to move the download into place: ") + target);
    });

    // Both handlers run in the manager's thread. An exception in the worker skips the first and
    // goes to the second.
    return work
        .then(&manager,
            [owner, item, options, target]() mutable {
                item.status = TransferQueueStatus::completed;
                item.localPath = target;
                if (options.registerTransfer && owner)
                    owner->applyTransferUpdate(item, true, options.notify);
            })
        .onFailed(&manager, [owner, item, options, temp, target, targetCreated, usedProfile]() mutable {
            // Taken here because the handler runs while the exception is being handled; it serves
            // both the text and the rethrow below.
            const std::exception_ptr failure = originalFailure(std::current_exception());
            const TransferErrorText text = describeTransferError(failure, usedProfile);
            item.status = TransferQueueStatus::error;
            item.error = text.message;
            if (!options.rethrowErrors)
                log().warning(QStringLiteral("Download transfer failed, fingerprint: ") + transferItemId(item)
                    + QStringLiteral("; Error: ") + text.message + QStringLiteral("; Stacktrace: "));
            // Clean-up comes before the update, so the partial file is already removed when the
            // manager shows the error.
            QFile::remove(temp);
            if (targetCreated)
                QFile::remove(target);
            if (options.registerTransfer && owner)
                owner->applyTransferUpdate(item, true, options.notify);
            // Makes the returned future fail. Otherwise it ends normally, and the error is seen
            // only in the log and, if registered, in the transfer entry.
            if (options.rethrowErrors)
                std::rethrow_exception(failure);
        });
}

EntryFetch::EntryFetch(TransferManager &manager, DownloadSourceEntry entry, QString filePath, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
    , m_entry(std::move(entry))
    , m_filePath(std::move(filePath))
    , m_group(randomAlphanumeric(12))
{ }

EntryFetch::~EntryFetch()
{
    // Asks the worker to stop, then blocks until it has. If start was never called, the future is
    // a default one and the wait returns at once.
    m_cancel.cancel();
    // A failed fetch rethrows from the wait; it was reported through finished already.
    try {
        m_future.waitForFinished();
    } catch (...) {
    }
}

void EntryFetch::start()
{
    const std::optional<StorageProfile> profile = m_manager.currentProfile();
    if (!profile) {
        // Emitted before start returns, so listeners must be connected before start is called.
        Q_EMIT finished(QStringLiteral("No storage connection is selected"));
        return;
    }
    QPointer<EntryFetch> self(this);
    const auto onProgress = [self, gate = std::make_shared<ProgressGate>()](qint64 bytes) {
        if (!gate->pass())
            return;
        // Runs on the worker, so the signal is handed over to this object's thread.
        QMetaObject::invokeMethod(
            self,
            [self, bytes] {
                if (self)
                    Q_EMIT self->progress(bytes);
            },
            Qt::QueuedConnection);
    };
    // Shared by the worker and the success handler, so the bytes do not depend on this object's
    // lifetime. It stays empty when a file path was given.
    auto buffer = std::make_shared<QByteArray>();
    m_future = QtConcurrent::run([profile = *profile, entry = m_entry, path = m_filePath, cancel = m_cancel,
                                     group = m_group, onProgress, buffer] {
        fetchEntry(profile, entry, std::nullopt, path, path.isEmpty() ? buffer.get() : nullptr, cancel, group,
            onProgress, true);
    });
    m_future
        .then(this,
            [this, buffer] {
                // Stored before the signal, because listeners read the bytes while handling it. An
                // empty string in the signal means success.
                m_bytes = *buffer;
                Q_EMIT finished(QString());
            })
        .onFailed(this, [this, profile] {
            Q_EMIT finished(describeTransferError(std::current_exception(), profile).message);
        });
}

void EntryFetch::cancel()
{
    m_cancel.cancel();
    const std::optional<StorageProfile> profile = m_manager.currentProfile();
    if (profile && isRcloneProfile(*profile)) {
        // Stopping goes through the bridge on another worker, so this call does not wait for it. A
        // failure to stop is ignored; the download itself still ends through finished.
        runInRcloneWorker([group = m_group] {
            rcloneStopGroup(getRcloneBridge(), group);
        }).onFailed([](const std::exception &) {});
    }
}

// Errors come back as text inside the content rather than as a failed future, so callers check the
// error field.
QFuture<TextPreviewContent> loadTextPreviewContent(
    TransferManager &manager, const DownloadSourceEntry &entry, const std::optional<QString> &offlineCopyPath)
{
    const auto decode = [](const QByteArray &bytes) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        // The decoder returns a lazy result that refers to it; converting to QString here finishes
        // the work before the decoder goes out of scope.
        return QString(decoder(bytes));
    };
    // An offline copy is read at once in the calling thread and needs neither a profile nor a
    // network.
    if (offlineCopyPath) {
        QFile file(*offlineCopyPath);
        if (!file.open(QIODevice::ReadOnly))
            return QtFuture::makeReadyFuture(
                TextPreviewContent { QString(), QStringLiteral("Missing offline file") });
        return QtFuture::makeReadyFuture(TextPreviewContent { decode(file.readAll()), std::nullopt });
    }
    // Has no parent and no file path: the data stays in memory, and the object deletes itself in
    // the handler below.
    auto *fetch = new EntryFetch(manager, entry);
    QPromise<TextPreviewContent> promise;
    // Taken before the promise is moved into the handler, after which the local one is empty.
    QFuture<TextPreviewContent> future = promise.future();
    promise.start();
    QObject::connect(fetch, &EntryFetch::finished, fetch,
        [fetch, decode, promise = std::make_shared<QPromise<TextPreviewContent>>(std::move(promise))](
            const QString &error) {
            if (error.isEmpty())
                promise->addResult(TextPreviewContent { decode(fetch->bytes()), std::nullopt });
            else
                promise->addResult(TextPreviewContent { QString(), error });
            promise->finish();
            // Not a direct delete, since the signal is still being emitted by this object,
            // possibly from inside start.
            fetch->deleteLater();
        });
    // Started last, because without a profile finished is emitted right inside this call and a
    // later connection would miss it.
    fetch->start();
    return future;
}

} // namespace halvane
