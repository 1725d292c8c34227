#include "backup/backup_runs.h"

#include "backup/backup_controller.h"
#include "core/logging/logger.h"
#include "core/startup/startup_sequence.h"
#include "core/util/text_helpers.h"
#include "profiles/profile_options.h"
#include "storage/object_store.h"
#include "transfers/transfer_manager.h"
#include "transfers/upload_transfer_item.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>

namespace halvane {

namespace {

Logger &passLog()
{
    return Logger::get(QStringLiteral("backup"));
}

Logger &instanceLog()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

QObject *appContext()
{
    return QCoreApplication::instance();
}

QString titleKey(const QString &title)
{
    return title.toLower();
}

QString uploadTitle(const PhotoAsset &asset)
{
    return asset.title.isEmpty() ? QFileInfo(asset.filePath).fileName() : asset.title;
}

// One pass's work, walked one asset at a time on the controller's thread.
struct PassRun
{
    QPointer<BackupController> controller;
    BackupPassInput input;
    QString folder;
    QString batchId;
    QHash<QString, QString> names;
    QList<QList<PhotoAsset>> albums;
    int album = 0;
    int asset = 0;
    bool failed = false;
    QPromise<bool> promise;
};

using Run = std::shared_ptr<PassRun>;

void finishPass(const Run &run)
{
    if (run->controller && run->controller->services().transfers)
        run->controller->services().transfers->forgetBatch(run->batchId);
    run->promise.addResult(!run->failed);
    run->promise.finish();
}

void nextAsset(const Run &run);

void assetDone(const Run &run, bool failed)
{
    if (failed)
        run->failed = true;
    ++run->asset;
    // Back through the event loop: a long album never deepens the stack.
    QMetaObject::invokeMethod(
        appContext(), [run] { nextAsset(run); }, Qt::QueuedConnection);
}

ImmediateUpload uploadOf(const QString &file, const QString &remotePath, const QString &batchId)
{
    ImmediateUpload upload;
    upload.filePath = file;
    upload.remotePath = remotePath;
    upload.batchId = batchId;
    upload.type = FileTransferType::backup;
    return upload;
}

// The thumbnail beside an uploaded file, on a worker; its failure is only logged.
QFuture<void> thumbnailAfterUpload(
    const Run &run, const QString &remotePath, const QString &localFile, bool livePhoto)
{
    const BackupServices &services = run->controller->services();
    if (!services.makeThumbnail || !thumbnailsGenerationEnabled(run->input.profile))
        return QtFuture::makeReadyFuture();
    FileEntry entry;
    entry.id = remotePath;
    entry.filePath = remotePath;
    entry.name = remotePath.section(QLatin1Char('/'), -1);
    auto make = services.makeThumbnail;
    return QtFuture::makeReadyFuture().then(
        QThreadPool::globalInstance(), [make, profile = run->input.profile, entry, localFile, livePhoto] {
            try {
                make(profile, entry, localFile);
            } catch (...) {
                instanceLog().warning(livePhoto
                        ? QStringLiteral("Preupload thumbnail generation (live photo) failed")
                        : QStringLiteral("Preupload thumbnail generation failed"),
                    currentExceptionText());
            }
        });
}

void uploadStill(const Run &run, const PhotoAsset &asset, const QString &name)
{
    BackupController *controller = run->controller;
    const QString remotePath = backupRemotePath(run->folder, name);
    uploadFileImmediately(
        *controller->services().transfers, uploadOf(asset.filePath, remotePath, run->batchId))
        .then(appContext(),
            [run, asset, remotePath](const TransferItem &item) {
                if (!run->controller)
                    return QtFuture::makeReadyFuture(true);
                if (item.status != TransferQueueStatus::completed) {
                    passLog().warning(
                        QStringLiteral("Backup failed [") + asset.id + QStringLiteral("]. Retrying..."));
                    return QtFuture::makeReadyFuture(true);
                }
                run->input.uploaded.insert(asset.id);
                const auto store = run->controller->services().store();
                return thumbnailAfterUpload(run, remotePath, asset.filePath, false)
                    .then(appContext(), [store, id = asset.id] { return store->saveUploadedAssets({ id }); })
                    .unwrap()
                    .then([](const QList<qint64> &) { return false; });
            })
        .unwrap()
        .then(appContext(), [run](bool failed) { assetDone(run, failed); })
        .onFailed(appContext(), [run, id = asset.id] {
            passLog().warning(QStringLiteral("Failed to backup media: ") + id, currentExceptionText());
            assetDone(run, true);
        });
}

void nextAsset(const Run &run)
{
    if (!run->controller) {
        run->failed = true;
        finishPass(run);
        return;
    }
    while (run->album < run->albums.size() && run->asset >= run->albums[run->album].size()) {
        ++run->album;
        run->asset = 0;
    }
    if (run->input.cancel.isCancelled()) {
        passLog().info(QStringLiteral("Backup was cancelled by the user"));
        run->failed = true;
        finishPass(run);
        return;
    }
    if (run->album >= run->albums.size()) {
        finishPass(run);
        return;
    }
    const PhotoAsset asset = run->albums[run->album][run->asset];
    // An asset of two albums goes up once.
    if (run->input.uploaded.contains(asset.id)) {
        assetDone(run, false);
        return;
    }
    passLog().fine(QStringLiteral("Adding path: ") + asset.filePath);
    const QString name = backupRemoteName(asset, run->names);
    if (!QFileInfo::exists(asset.filePath)) {
        passLog().warning(
            QStringLiteral("Failed to backup media: ") + asset.id, QStringLiteral("The file is gone"));
        assetDone(run, true);
        return;
    }
    if (asset.livePhotoVideoPath && QFileInfo::exists(*asset.livePhotoVideoPath)) {
        const QString video = *asset.livePhotoVideoPath;
        passLog().fine(QStringLiteral("Adding live photo media path: ") + video);
        const QString remote = backupRemotePath(run->folder, livePhotoVideoRemoteName(name, video));
        uploadFileImmediately(*run->controller->services().transfers, uploadOf(video, remote, run->batchId))
            .then(appContext(),
                [run, asset, name, remote, video](const TransferItem &item) {
                    if (!run->controller) {
                        assetDone(run, true);
                        return;
                    }
                    if (item.status != TransferQueueStatus::completed) {
                        passLog().warning(QStringLiteral("Live photo backup failed [") + asset.id
                            + QStringLiteral("]. Retrying..."));
                        assetDone(run, true);
                        return;
                    }
                    thumbnailAfterUpload(run, remote, video, true).then(appContext(), [run, asset, name] {
                        uploadStill(run, asset, name);
                    });
                })
            .onFailed(appContext(), [run, id = asset.id] {
                passLog().warning(QStringLiteral("Failed to backup media: ") + id, currentExceptionText());
                assetDone(run, true);
            });
        return;
    }
    uploadStill(run, asset, name);
}

} // namespace

QHash<QString, QString> backupRemoteNames(const QList<PhotoAsset> &libraryAssets)
{
    QHash<QString, int> titleCounts;
    for (const PhotoAsset &asset : libraryAssets)
        ++titleCounts[titleKey(uploadTitle(asset))];
    QHash<QString, QString> names;
    for (const PhotoAsset &asset : libraryAssets) {
        const QString title = uploadTitle(asset);
        if (titleCounts.value(titleKey(title)) <= 1) {
            names.insert(asset.id, title);
            continue;
        }
        const QFileInfo info(title);
        const QString suffix = info.suffix();
        const QString stem = suffix.isEmpty() ? title : title.left(title.size() - suffix.size() - 1);
        const QString tag = asset.id.left(8);
        names.insert(asset.id,
            stem + QStringLiteral(" (") + tag + QLatin1Char(')')
                + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix));
    }
    return names;
}

QString backupRemoteName(const PhotoAsset &asset, const QHash<QString, QString> &names)
{
    return names.value(asset.id, uploadTitle(asset));
}

QString livePhotoVideoRemoteName(const QString &stillName, const QString &videoPath)
{
    const QFileInfo still(stillName);
    const QString stem
        = still.suffix().isEmpty() ? stillName : stillName.left(stillName.size() - still.suffix().size() - 1);
    const QString suffix = QFileInfo(videoPath).suffix();
    return suffix.isEmpty() ? stem : stem + QLatin1Char('.') + suffix;
}

QString backupRemotePath(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    QString base = folder;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QLatin1Char('/') + name;
}

QFuture<bool> runBackupPass(BackupController &controller, BackupPassInput input)
{
    auto run = std::make_shared<PassRun>();
    run->controller = &controller;
    run->promise.start();
    QFuture<bool> result = run->promise.future();
    try {
        run->folder = controller.backupTargetFolder(input.profile);
    } catch (...) {
        run->promise.setException(std::current_exception());
        run->promise.finish();
        return result;
    }
    run->batchId = randomAlphanumeric(12);
    run->input = std::move(input);
    if (TransferManager *transfers = controller.services().transfers)
        transfers->noteBatchActivity(run->batchId);

    const QList<SelectableAlbum> selected = run->input.selected;
    const QList<SelectableAlbum> excluded = run->input.excluded;
    const QSet<QString> uploaded = run->input.uploaded;
    QPointer<BackupController> self(&controller);
    QtFuture::makeReadyFuture()
        .then(QThreadPool::globalInstance(),
            [self, selected, excluded, uploaded] {
                std::pair<QList<QList<PhotoAsset>>, QHash<QString, QString>> work;
                if (!self)
                    return work;
                PhotoLibrary &library = self->library();
                const PhotoAlbum all = library.album(QString::fromLatin1(kAllAssetsAlbumId));
                work.second = backupRemoteNames(library.assets(all, 0, std::numeric_limits<int>::max()));
                QSet<QString> excludedIds;
                for (const PhotoAsset &asset : self->collectAlbumAssets(excluded, true))
                    excludedIds.insert(asset.id);
                for (const SelectableAlbum &album : selected) {
                    QList<PhotoAsset> assets;
                    for (const PhotoAsset &asset : self->collectAlbumAssets({ album }, false)) {
                        if (!uploaded.contains(asset.id) && !excludedIds.contains(asset.id))
                            assets.append(asset);
                    }
                    work.first.append(assets);
                }
                return work;
            })
        .then(appContext(),
            [run](const std::pair<QList<QList<PhotoAsset>>, QHash<QString, QString>> &work) {
                run->albums = work.first;
                run->names = work.second;
                nextAsset(run);
            })
        .onFailed(appContext(), [run] {
            if (run->controller && run->controller->services().transfers)
                run->controller->services().transfers->forgetBatch(run->batchId);
            run->promise.setException(std::current_exception());
            run->promise.finish();
        });
    return result;
}

QFuture<bool> runBackgroundBackupPass(
    BackupController &controller, const StorageProfile &profile, CancelToken cancel)
{
    if (!controller.checkBackupConstraints())
        return QtFuture::makeReadyFuture(true);
    controller.library().setIgnorePermissionCheck(true);
    std::shared_ptr<ObjectStore> store;
    try {
        store = controller.services().store();
    } catch (...) {
        return QtFuture::makeExceptionalFuture<bool>(std::current_exception());
    }
    QPointer<BackupController> self(&controller);
    auto input = std::make_shared<BackupPassInput>(BackupPassInput { profile, {}, {}, {}, cancel });
    return store->selectableAlbumsBySelection(BackupSelection::select)
        .then(appContext(),
            [store, input](const QList<SelectableAlbum> &selected) {
                input->selected = selected;
                return store->selectableAlbumsBySelection(BackupSelection::exclude);
            })
        .unwrap()
        .then(appContext(),
            [store, input](const QList<SelectableAlbum> &excluded) {
                input->excluded = excluded;
                return store->uploadedAssetIds();
            })
        .unwrap()
        .then(appContext(),
            [self, input](const QSet<QString> &uploaded) {
                input->uploaded = uploaded;
                if (!self)
                    return QtFuture::makeReadyFuture(false);
                return runBackupPass(*self, *input);
            })
        .unwrap();
}

} // namespace halvane
