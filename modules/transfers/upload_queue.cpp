/*
 * Turns sources, folders and dropped URLs into queued upload items on a TransferManager and drives
 * a batch of them to its end. An enqueue call puts items in the manager's shared queue, then a run
 * object takes them out one by one, hands each to its own thread pool and refills the pool as
 * tasks end. Workers change only their own copy of an item; progress and end states go back as
 * queued calls that run in the manager's thread. When nothing is left, the run counts the
 * failures, resolves its future with the closing text and deletes itself.
 */
#include "transfers/upload_queue.h"

#include "core/desktop/tray_progress.h"
#include "core/logging/logger.h"
#include "core/update/app_version.h"
#include "core/util/text_helpers.h"
#include "crypto/name_cipher.h"
#include "profiles/profile_encryption.h"
#include "profiles/profile_options.h"
#include "s3/replies/storage_operation_error.h"
#include "transfers/transfer_manager.h"
#include "transfers/upload_folder_listings.h"
#include "transfers/upload_transfer_item.h"
#include "transfers/upload_worker_channel.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>

namespace halvane {

namespace {

Logger &log()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

QString newBatchId()
{
    return randomAlphanumeric(12);
}

// The size given here is that of the plain file. The worker replaces it with the number of bytes
// to send once the upload starts, so an encrypted upload can change its total at that point.
TransferItem queuedUpload(const QString &batchId, const QString &localPath, const QString &remoteKey,
    const QString &displayName, std::optional<qint64> size, const std::optional<StorageProfile> &profile)
{
    TransferItem item;
    item.batchId = batchId;
    item.localPath = localPath;
    item.remoteKey = remoteKey;
    item.displayName = displayName;
    item.status = TransferQueueStatus::queued;
    item.transferType = FileTransferType::upload;
    item.direction = TransferDirection::upload;
    item.createdAt = QDateTime::currentDateTimeUtc();
    item.totalBytes = size;
    item.appVersion = appVersion();
    // The item belongs to the profile it was made for, whatever is selected when it runs.
    item.profile = profile;
    return item;
}

// One run of the queue: at most `limit` uploads run at once, on a pool of min(limit,
// processors - 1) workers. Up to `limit` more items wait in the pool, so a worker that finishes
// takes the next one at once instead of idling until the UI thread hands it one.
class UploadQueueRun : public QObject
{
public:
    // Items of the batch must be in the manager's queue before this runs, because the limit and
    // the per-folder counts are taken here once. The manager is the parent, so the run is
    // destroyed with it if it has not finished by then.
    UploadQueueRun(TransferManager &manager, QString batchId, UploadQueueOptions options)
        : QObject(&manager)
        , m_manager(&manager)
        , m_batchId(std::move(batchId))
        , m_options(std::move(options))
    {
        qsizetype count = 0;
        QHash<QString, int> perFolder;
        for (const TransferItem &item : manager.queue()) {
            if (item.batchId != m_batchId)
                continue;
            ++count;
            ++perFolder[UploadFolderListings::folderOf(item.remoteKey)];
        }
        // One listing per folder instead of a check per file before its upload.
        m_listings = std::make_shared<UploadFolderListings>(std::move(perFolder));
        const std::optional<StorageProfile> profile = manager.currentProfile();
        // A profile setting below 1 is raised to 1; without a profile the figure is 4.
        const int concurrent = int(profile ? std::max<qint64>(1, concurrentUploadTransfers(*profile)) : 4);
        // The batch size caps the limit: a setting of 8 with 3 queued items gives 3, and an empty
        // batch still gives 1, so the pool keeps at least one thread.
        m_limit = int(std::max<qsizetype>(1, std::min<qsizetype>(concurrent, count)));
        // With a limit of 8 on 4 processors the pool gets 3 threads, and pump() then keeps up to 3
        // + 8 = 11 items submitted.
        m_pool.setMaxThreadCount(std::min(m_limit, uploadWorkerLimit()));
        manager.noteBatchActivity(m_batchId);
        // A key freed by another run may let a waiting item of this one start.
        connect(&manager, &TransferManager::changed, this, &UploadQueueRun::pump);
    }

    // Blocks until the running uploads return, so destroying the manager in the middle of a batch
    // waits for them here.
    ~UploadQueueRun() override { m_pool.waitForDone(); }

    QFuture<QString> start()
    {
        m_promise.start();
        QFuture<QString> future = m_promise.future();
        // The first pump is queued, not called, so the caller holds the future before anything can
        // finish, even for an empty batch. It needs a running event loop in this object's thread.
        QMetaObject::invokeMethod(this, &UploadQueueRun::pump, Qt::QueuedConnection);
        return future;
    }

private:
    // Called at the start, on each change of the manager and after each task, so it must cope with
    // having nothing to do. The m_finished test stops calls that arrive between finish() and the
    // actual deletion.
    void pump()
    {
        if (m_finished || !m_manager)
            return;
        try {
            while (m_submitted < m_pool.maxThreadCount() + m_limit) {
                // The manager is not told a batch, so this run may upload items of other batches
                // as well. An empty answer means that no item can start now, not that the queue is
                // empty: one may be waiting for its remote key.
                std::optional<TransferItem> item = m_manager->takeNextQueuedUpload();
                if (!item)
                    break;
                submit(*item);
            }
        } catch (const std::exception &error) {
            // The failure is kept instead of leaving the slot. It lets the run end although items
            // are still queued, and it replaces the closing text in finish().
            m_runFailure = QString::fromUtf8(error.what());
        }
        // Three things must hold: no task of this run is out, nothing is queued (or the run has
        // failed), and the batch's own items have ended. Without the hasQueuedUploads() test a run
        // whose next item waits for a key would close too early.
        if (m_submitted == 0 && (!m_manager->hasQueuedUploads() || m_runFailure) && !ownItemsUnfinished()) {
            log().info(QStringLiteral("No more items in the waiting queue."));
            log().info(QStringLiteral("Upload loop exited. Finalizing uploads."));
            finish();
        }
    }

    // Another run may have taken items of this batch from the shared queue: the batch is
    // reported once they have ended too (each end emits changed, which pumps this run).
    bool ownItemsUnfinished() const
    {
        // With no items in the batch any_of gives false, so an empty batch finishes at the first
        // pump.
        const QList<TransferItem> items = m_manager->transfersOfBatches({ m_batchId });
        return std::any_of(
            items.begin(), items.end(), [](const TransferItem &item) { return !item.isFinished(); });
    }

    // An item is either rejected here as an error, without counting in m_submitted, or given to
    // the pool and counted until taskEnded(). Both ways give its remote key back through
    // releaseUploadKey.
    void submit(TransferItem item)
    {
        if (!item.localPath) {
            log().warning(
                QStringLiteral("Can't get file size, missing localPath, name: %1, status: %2, filesize: %3")
                    .arg(item.displayName, enumToName(item.status))
                    .arg(item.totalBytes ? QString::number(*item.totalBytes) : QStringLiteral("null")));
            item.status = TransferQueueStatus::error;
            item.error = QStringLiteral("Can't get file size, missing localPath");
            // The key is released before the update is applied, because the update can trigger a
            // pump, and that pump may then take an item waiting for the same key.
            m_manager->releaseUploadKey(item);
            m_manager->applyTransferUpdate(item, m_options.runSync);
            return;
        }
        if (!item.profile)
            item.profile = m_manager->currentProfile();
        if (!item.profile) {
            item.status = TransferQueueStatus::error;
            item.error = QStringLiteral("No storage connection is selected");
            m_manager->releaseUploadKey(item);
            m_manager->applyTransferUpdate(item, m_options.runSync);
            return;
        }
        if (!item.cancellation)
            item.cancellation = CancelToken();
        // The channel is built on the item's own token and is held by both the stored item and the
        // worker, which polls it during the upload.
        auto channel = std::make_shared<UploadWorkerChannel>(*item.cancellation);
        item.workerChannel = channel;
        // The item is stored before the task starts, so the first progress message already finds
        // its stored state.
        m_manager->putTransfer(item);
        ++m_submitted;

        // The task captures guarded pointers and copies, never a plain this, since the manager or
        // the run may be gone when a posted call is delivered.
        QPointer<TransferManager> manager(m_manager);
        QPointer<UploadQueueRun> self(this);
        const bool runSync = m_options.runSync;
        const StorageProfile profile = *item.profile;
        TransferItem copy = item.workerCopy();
        auto store = m_options.stateStore;
        const UploadThumbnailMaker thumbnails = m_manager->thumbnailMaker();
        auto listings = m_listings;
        // The lambda is mutable because uploadTransferItem writes the outcome into the captured
        // copy, which is then posted back as the end state.
        m_pool.start([manager, self, runSync, profile, copy, channel, store, thumbnails, listings]() mutable {
            UploadWorkerContext context;
            context.thumbnails = thumbnails;
            context.cancel = channel->cancelToken();
            context.pollCancel = [channel] { channel->poll(); };
            context.stateStore = store;
            context.knownAbsent
                = [listings, profile](const QString &key) { return listings->knownAbsent(profile, key); };
            // Called on the worker thread. The update is captured by value, so the worker can go
            // on changing its item while the message waits in the event loop.
            context.sendUpdate = [manager, runSync](const TransferItem &update) {
                QMetaObject::invokeMethod(
                    manager,
                    [manager, runSync, update] {
                        // A late progress copy never reopens a finished item.
                        if (!manager)
                            return;
                        const std::optional<TransferItem> stored
                            = manager->activeTransfer(transferItemId(update));
                        if (stored && stored->isFinished())
                            return;
                        manager->applyTransferUpdate(update, runSync);
                    },
                    Qt::QueuedConnection);
            };
            // A failed or canceled upload is recorded in the copy's status and not thrown, so the
            // end message below is posted for those outcomes too.
            uploadTransferItem(copy, profile, context);
            QMetaObject::invokeMethod(
                manager,
                [manager, self, runSync, copy] {
                    if (!manager)
                        return;
                    // The order matters. The end state must be stored before taskEnded(), because
                    // that may run finish(), which counts failures from the stored items. Until
                    // then m_submitted still includes this task, so a pump caused by the update
                    // cannot close the run early.
                    manager->releaseUploadKey(copy);
                    manager->applyTransferUpdate(copy, runSync);
                    if (self)
                        self->taskEnded();
                },
                Qt::QueuedConnection);
        });
    }

    void taskEnded()
    {
        --m_submitted;
        pump();
    }

    void finish()
    {
        // Set first, so that a pump set off by one of the calls below returns at once and the
        // batch is reported only once.
        m_finished = true;
        // Counted before forgetBatch drops the batch. Canceled items are not failures: one error
        // and two cancels among five items give "Some (1) uploads have failed".
        qsizetype failed = 0;
        for (const TransferItem &item : m_manager->transfersOfBatches({ m_batchId }))
            failed += item.status == TransferQueueStatus::error ? 1 : 0;
        m_manager->forgetBatch(m_batchId);
        QString text = uploadsFinishedText(failed);
        if (m_runFailure)
            text = QStringLiteral("Uploads have stopped: ") + *m_runFailure;
        log().info(text);
        m_manager->showUploadsFinishedSnack(text);
        m_manager->trayProgress().updateTrayProgress();
        m_promise.addResult(text);
        m_promise.finish();
        // Deletion is deferred because this runs inside pump(), often below a signal of the
        // manager, and the object is still in use on the stack.
        deleteLater();
    }

    QPointer<TransferManager> m_manager;
    const QString m_batchId;
    const UploadQueueOptions m_options;
    int m_limit = 1;
    int m_submitted = 0; // running or waiting in the pool
    bool m_finished = false;
    std::optional<QString> m_runFailure;
    std::shared_ptr<UploadFolderListings> m_listings;
    // A pool of its own, so the destructor waits for this run's uploads and for no other work.
    QThreadPool m_pool;
    // If the run is destroyed before finish(), QPromise cancels the future, so whoever waits on it
    // is not left hanging.
    QPromise<QString> m_promise;
};

} // namespace

int uploadWorkerLimit()
{
    // On one processor 1 - 1 = 0 is raised to 1.
    return std::max(1, QThread::idealThreadCount() - 1);
}

QString uploadsFinishedText(qsizetype failed)
{
    return failed == 0 ? QStringLiteral("Uploads have finished")
                       : QStringLiteral("Some (%1) uploads have failed").arg(failed);
}

QFuture<QString> enqueueUploadSources(TransferManager &manager, const QList<UploadSource> &sources,
    const QString &batchId, UploadQueueOptions options)
{
    const QString batch = batchId.isEmpty() ? newBatchId() : batchId;
    manager.noteBatchActivity(batch);
    const std::optional<StorageProfile> profile = manager.currentProfile();
    const std::optional<EncryptionConfig> encryption = profile ? encryptionConfigOf(*profile) : std::nullopt;
    for (const UploadSource &source : sources) {
        const QString name = encryptPathForConfig(source.name, encryption);
        // Only the name is encrypted; the prefix is used as a key that already has its stored
        // form. With no encryption, prefix "docs" and name "a.txt" give "docs/a.txt".
        const QString key
            = source.targetPrefix.isEmpty() ? name : ensureTrailingSlash(source.targetPrefix) + name;
        TransferItem item = queuedUpload(
            batch, source.localPath.value_or(QString()), key, source.name, source.size, profile);
        // queuedUpload was given an empty string for a missing path. It is unset again here
        // because submit() tests for an unset path to reject the item.
        if (!source.localPath)
            item.localPath.reset();
        else
            item.localModifiedAt = QFileInfo(*source.localPath).lastModified().toUTC();
        manager.enqueue(item);
    }
    manager.showTransfersPanel();
    QPointer<TransferManager> target(&manager);
    // The list of sources may be empty: the run still takes whatever is already queued under this
    // batch.
    return runUploadQueue(manager, batch, std::move(options))
        .then(&manager, [target, batch](const QString &text) {
            if (target)
                target->forgetBatch(batch);
            return text;
        });
}

int enqueueFolderUploads(TransferManager &manager, const QStringList &folders, const QString &batchId,
    const std::optional<QString> &shownFolderPath)
{
    const std::optional<StorageProfile> profile = manager.currentProfile();
    const std::optional<EncryptionConfig> encryption = profile ? encryptionConfigOf(*profile) : std::nullopt;
    int queued = 0;
    for (const QString &folder : folders) {
        const QFileInfo root(folder);
        if (!root.isDir())
            throw StorageOperationError(QStringLiteral("Not a folder: ") + folder);
        // cleanPath drops a trailing slash. Without that, "/data/photos/" would give an empty file
        // name and the keys would lose the "photos" level.
        const QString rootPath = QDir::cleanPath(root.absoluteFilePath());
        const QString rootName = QFileInfo(rootPath).fileName();

        struct Found
        {
            QString path;
            QString name;
        };
        QList<Found> files;
        // Links are taken as what they are, never followed: a link to a folder cannot lead into a
        // loop or outside the folder.
        QDirIterator it(rootPath, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QFileInfo info = it.fileInfo();
            files.append({ path, info.fileName() });
        }
        // Ordered by bare file name across all subfolders, so "b/1.txt" is queued before
        // "a/2.txt". Equal names keep the order in which they were found.
        std::stable_sort(
            files.begin(), files.end(), [](const Found &a, const Found &b) { return a.name < b.name; });

        for (const Found &found : files) {
            const QFileInfo info(found.path);
            // Must come before the folder and file tests, since isDir() and isFile() look at a
            // link's target and would accept it.
            if (info.isSymLink()) {
                log().info(QStringLiteral("Skipping (%1) unsupported file type: link").arg(found.path));
                continue;
            }
            // Folders get no item of their own, so an empty one leaves nothing in the queue.
            if (info.isDir())
                continue;
            if (!info.isFile()) {
                log().info(QStringLiteral("Skipping (%1) unsupported file type: other").arg(found.path));
                continue;
            }
            // Local names keep every character ("\" included); only the separators become "/".
            QString relative = rootName + QLatin1Char('/') + QDir(rootPath).relativeFilePath(found.path);
            // The shown path has to be the plain one, because the whole joined path is encrypted
            // below. Shown folder "docs/2024", dropped folder "photos" and file "a/b.jpg" give
            // "docs/2024/photos/a/b.jpg".
            if (shownFolderPath && !shownFolderPath->isEmpty())
                relative = ensureTrailingSlash(*shownFolderPath) + relative;
            const QString key = encryptPathForConfig(relative, encryption);
            manager.enqueue(queuedUpload(batchId, found.path, key, found.name, info.size(), profile));
            ++queued;
        }
    }
    return queued;
}

QFuture<QString> runUploadQueue(TransferManager &manager, const QString &batchId, UploadQueueOptions options)
{
    // Not leaked: the manager is its parent, and the run deletes itself in finish().
    auto *run = new UploadQueueRun(manager, batchId, std::move(options));
    return run->start();
}

QStringList droppedLocalPaths(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls) {
        // URLs that are not local files, such as a dragged web link, are left out without an
        // error.
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

QFuture<QString> handleDropOnListing(TransferManager &manager, const QList<QUrl> &urls,
    const QString &folderKey, const std::optional<QString> &folderDecryptedPath)
{
    const QString batchId = newBatchId();
    QStringList folders;
    QList<UploadSource> sources;
    for (const QString &path : droppedLocalPaths(urls)) {
        const QFileInfo info(path);
        if (info.isDir()) {
            folders.append(path);
            continue;
        }
        // Files go below the folder's key as it is stored, while folders need the decrypted path,
        // which is why both are passed in.
        sources.append(UploadSource { path, info.fileName(), info.size(), folderKey });
    }
    if (!folders.isEmpty()) {
        try {
            // Without the shown path the folder's own key names it: a folder dropped into a
            // folder goes there, never to the root.
            std::optional<QString> shown = folderDecryptedPath;
            if (!shown && !folderKey.isEmpty()) {
                const std::optional<StorageProfile> profile = manager.currentProfile();
                shown
                    = decryptPathForConfig(folderKey, profile ? encryptionConfigOf(*profile) : std::nullopt);
            }
            enqueueFolderUploads(manager, folders, batchId, shown);
        } catch (const std::exception &error) {
            const QString message = QStringLiteral("Listing directories failed: ")
                + (dynamic_cast<const StorageOperationError *>(&error)
                        ? static_cast<const StorageOperationError &>(error).message()
                        : QString::fromUtf8(error.what()));
            // The failure is delivered through the future, not thrown. The dropped files have not
            // been queued at this point, since that happens only after the folders were listed.
            return QtFuture::makeExceptionalFuture<QString>(
                std::make_exception_ptr(StorageOperationError(message)));
        }
    }
    manager.showTransfersPanel();
    // Also called when only folders were dropped: with no sources it just runs the folder items,
    // which carry the same batch id.
    return enqueueUploadSources(manager, sources, batchId);
}

} // namespace halvane
