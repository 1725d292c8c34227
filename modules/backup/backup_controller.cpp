#include "backup/backup_controller.h"

#include "backup/backup_runs.h"
#include "browser/entries/entry_names.h"
#include "browser/entries/entry_types.h"
#include "browser/listings/recursive_listings.h"
#include "core/desktop/keep_screen_on.h"
#include "core/desktop/native_channel_foreground.h"
#include "core/logging/logger.h"
#include "core/startup/named_lock.h"
#include "core/startup/startup_sequence.h"
#include "rclone/operations/rclone_listing.h"
#include "s3/requests/s3_client.h"
#include "storage/object_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSysInfo>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace halvane {

namespace {

Logger &backupLog()
{
    return Logger::get(QString::fromLatin1(kBackupLoggerName));
}

Logger &instanceLog()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

QObject *appContext()
{
    return QCoreApplication::instance();
}

template <typename Work> auto onPool(Work work)
{
    return QtFuture::makeReadyFuture().then(QThreadPool::globalInstance(), std::move(work));
}

QList<SelectableAlbum> albumsOf(const QList<BackupAlbum> &albums)
{
    QList<SelectableAlbum> result;
    for (const BackupAlbum &album : albums)
        result.append(album.album);
    return result;
}

bool containsAlbum(const QList<SelectableAlbum> &albums, const QString &albumId)
{
    return std::any_of(
        albums.begin(), albums.end(), [&](const SelectableAlbum &a) { return a.albumId == albumId; });
}

QString defaultDeviceFolderName()
{
    const QString host = QSysInfo::machineHostName().trimmed();
    return host.isEmpty() ? QStringLiteral("Desktop") : host;
}

// The default remote listing: S3 through the bucket, rclone through the daemon; names decrypted.
QMap<QString, FileEntry> listRemoteFolderOf(const StorageProfile &profile, const QString &folder)
{
    QMap<QString, FileEntry> result;
    const QString base = folder.isEmpty() ? QString() : folder + QLatin1Char('/');
    if (!profile.rcloneRemoteName || profile.rcloneRemoteName->isEmpty()) {
        const S3Client client = S3Client::fromProfile(profile);
        const QString prefix = folder.isEmpty() ? QString() : encryptPathForProfile(base, profile);
        listObjectPagesRecursive(client, profile.bucketName, prefix, [&](const ObjectListingPage &page) {
            for (const S3ObjectInfo &object : page.objects) {
                const QString key = object.key.value_or(QString());
                if (key.isEmpty() || key.endsWith(QLatin1Char('/')))
                    continue;
                const QString path = decryptPathForProfile(key, profile);
                if (path.startsWith(QLatin1String(".aashare")))
                    continue;
                FileEntry entry;
                entry.id = key;
                entry.name = path.section(QLatin1Char('/'), -1);
                entry.filePath = path;
                entry.file_size = object.size;
                entry.created_at = object.lastModified;
                entry.updated_at = object.lastModified;
                const QString relative = path.startsWith(base) ? path.mid(base.size()) : path;
                result.insert(relative, entry);
            }
            return true;
        });
        return result;
    }
    const RcloneDirectoryListing listing
        = listRcloneDirectory(true, *profile.rcloneRemoteName, folder, true).result();
    for (const RcloneListEntry &item : listing.entries) {
        FileEntry entry;
        entry.id = item.key;
        entry.name = item.name;
        entry.filePath = item.path;
        entry.file_size = item.size;
        entry.updated_at = item.modified;
        entry.created_at = item.modified;
        QString relative = item.path;
        if (!base.isEmpty() && relative.startsWith(base))
            relative = relative.mid(base.size());
        result.insert(relative, entry);
    }
    return result;
}

} // namespace

BackupState initialBackupState()
{
    return BackupState {};
}

bool BackupState::isSelected(const QString &albumId) const
{
    return containsAlbum(selectedBackupAlbums, albumId);
}

bool BackupState::isExcluded(const QString &albumId) const
{
    return containsAlbum(excludedBackupAlbums, albumId);
}

bool BackupState::isOnlySelected(const QString &albumId) const
{
    return selectedBackupAlbums.size() == 1 && selectedBackupAlbums.first().albumId == albumId;
}

bool albumContainsAllAssets(const QString &albumId, const QString &name)
{
    return albumId == QLatin1String(kAllAssetsAlbumId) || name == QLatin1String("Recents");
}

BackupController::BackupController(BackupServices services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_state(initialBackupState())
    , m_alive(std::make_shared<bool>(true))
{
    if (!m_services.store)
        m_services.store = [] { return backupObjectStore(); };
    if (!m_services.deviceFolderName)
        m_services.deviceFolderName = defaultDeviceFolderName;
    if (!m_services.listRemoteFolder)
        m_services.listRemoteFolder = listRemoteFolderOf;
}

BackupController::~BackupController()
{
    *m_alive = false;
}

void BackupController::publish(BackupState state)
{
    m_state = std::move(state);
    Q_EMIT stateChanged(m_state);
}

std::shared_ptr<ObjectStore> BackupController::store() const
{
    return m_services.store();
}

QFuture<void> BackupController::reloadBackupInfo()
{
    try {
        const bool enabled = m_services.foreground && m_services.foreground->foregroundServiceIsEnabled();
        BackupState next = m_state;
        next.backgroundBackup = enabled;
        publish(next);
        const auto stored = store()->loadBackupSettingsRecord();
        QFuture<void> synced = QtFuture::makeReadyFuture();
        if (stored && stored->backgroundBackup != enabled) {
            BackupSettings record = *stored;
            record.backgroundBackup = enabled;
            synced = store()->putBackupRecord(record).then([](qint64) {});
        }
        backupLog().fine(QStringLiteral("reloadBackupInfo()"));
        QPointer<BackupController> self(this);
        return synced
            .then(appContext(),
                [self] {
                    if (!self)
                        return QtFuture::makeReadyFuture();
                    return self->loadAvailableBackupAlbumsInfo();
                })
            .unwrap()
            .then(appContext(),
                [self] {
                    if (!self)
                        return QtFuture::makeReadyFuture();
                    return self->updateBackupAssetCount();
                })
            .unwrap();
    } catch (...) {
        return QtFuture::makeExceptionalFuture(std::current_exception());
    }
}

QFuture<void> BackupController::loadAvailableBackupAlbumsInfo()
{
    QElapsedTimer timer;
    timer.start();
    const std::shared_ptr<PhotoLibrary> library = m_services.library;
    QPointer<BackupController> self(this);
    return onPool([library] {
        QList<BackupAlbum> albums;
        for (const PhotoAlbum &device : library->albums(false)) {
            BackupAlbum album;
            album.album.albumId = device.id;
            album.album.name = device.name;
            try {
                const QList<PhotoAsset> first = library->assets(device, 0, 1);
                if (!first.isEmpty())
                    album.thumbnail = library->thumbnail(first.first(), QSize(512, 512));
            } catch (...) {
                // The album's name stays out of the report and the log.
                const QString text = QStringLiteral("Failed to get thumbnail data. Album id: ") + device.id;
                backupLog().warning(text, currentExceptionText());
            }
            albums.append(album);
        }
        return albums;
    })
        .then(appContext(),
            [self, timer](const QList<BackupAlbum> &albums) {
                if (!self)
                    return QtFuture::makeReadyFuture();
                BackupState next = self->m_state;
                next.availableAlbums = albums;
                next.displayedAlbums = albums;
                self->publish(next);
                backupLog().fine(QStringLiteral("_loadAvailableBackupAlbumsInfo, albums: ")
                    + QString::number(albums.size()) + QStringLiteral(", takes ")
                    + QString::number(timer.elapsed()) + QStringLiteral("ms"));
                return self->publishAlbumLists();
            })
        .unwrap();
}

QFuture<void> BackupController::publishAlbumLists()
{
    const auto store = this->store();
    QPointer<BackupController> self(this);
    return store->selectableAlbumsBySelection(BackupSelection::select)
        .then(appContext(),
            [self, store](const QList<SelectableAlbum> &selected) {
                return store->selectableAlbumsBySelection(BackupSelection::exclude)
                    .then(appContext(), [self, selected](const QList<SelectableAlbum> &excluded) {
                        if (!self)
                            return;
                        BackupState next = self->m_state;
                        next.selectedBackupAlbums = selected;
                        next.excludedBackupAlbums = excluded;
                        self->publish(next);
                    });
            })
        .unwrap();
}

QList<PhotoAsset> BackupController::collectAlbumAssets(
    const QList<SelectableAlbum> &albums, bool unfiltered) const
{
    PhotoLibrary &library = *m_services.library;
    QList<PhotoAsset> assets;
    QSet<QString> ids;
    for (const SelectableAlbum &stored : albums) {
        PhotoAssetFilter filter;
        if (!unfiltered && stored.backupStartDate) {
            filter.createdFrom = *stored.backupStartDate;
            filter.createdUntil = QDateTime::currentDateTime().addSecs(24 * 3600);
        }
        try {
            const PhotoAlbum album = library.album(stored.albumId);
            const int count = library.assetCount(album, filter);
            if (count < 1)
                continue;
            for (const PhotoAsset &asset : library.assets(album, 0, count, filter)) {
                if (!ids.contains(asset.id)) {
                    ids.insert(asset.id);
                    assets.append(asset);
                }
            }
        } catch (const PhotoAlbumStateError &) {
            continue;
        }
    }
    return assets;
}

QFuture<void> BackupController::updateBackupAssetCount()
{
    QElapsedTimer timer;
    timer.start();
    const auto store = this->store();
    QPointer<BackupController> self(this);
    const QList<SelectableAlbum> selected = m_state.selectedBackupAlbums;
    const QList<SelectableAlbum> excluded = m_state.excludedBackupAlbums;
    return store->uploadedAssetIds()
        .then(QThreadPool::globalInstance(),
            [self, selected, excluded](const QSet<QString> &uploaded) {
                if (!self)
                    return std::make_tuple(uploaded, QSet<QString>());
                QSet<QString> excludedIds;
                for (const PhotoAsset &asset : self->collectAlbumAssets(excluded, true))
                    excludedIds.insert(asset.id);
                QSet<QString> candidates;
                for (const PhotoAsset &asset : self->collectAlbumAssets(selected, false)) {
                    if (!excludedIds.contains(asset.id))
                        candidates.insert(asset.id);
                }
                return std::make_tuple(uploaded, candidates);
            })
        .then(appContext(), [self, timer](const std::tuple<QSet<QString>, QSet<QString>> &counts) {
            if (!self)
                return;
            const auto &[uploaded, candidates] = counts;
            BackupState next = self->m_state;
            next.uploadedAssetIds = uploaded;
            next.candidateAssetIds = candidates;
            next.backedUpAssetIds = candidates & uploaded;
            self->publish(next);
            backupLog().fine(QStringLiteral("_updateBackupAssetCount takes ")
                + QString::number(timer.elapsed()) + QStringLiteral("ms"));
        });
}

QFuture<void> BackupController::updateBackupAssetCountFast()
{
    QElapsedTimer timer;
    timer.start();
    QPointer<BackupController> self(this);
    return store()->uploadedAssetIds().then(appContext(), [self, timer](const QSet<QString> &uploaded) {
        if (!self)
            return;
        BackupState next = self->m_state;
        next.uploadedAssetIds = uploaded;
        next.backedUpAssetIds = next.candidateAssetIds & uploaded;
        self->publish(next);
        backupLog().fine(QStringLiteral("_updateBackupAssetCountFast takes ")
            + QString::number(timer.elapsed()) + QStringLiteral("ms"));
    });
}

QFuture<void> BackupController::setAlbumSelection(
    SelectableAlbum album, BackupSelection selection, bool onlyNew)
{
    if (onlyNew)
        album.backupStartDate = QDateTime::currentDateTime();
    else
        album.backupStartDate.reset();
    album.selection = selection;
    try {
        return afterAlbumChange(store()->putBackupRecord(album).then([](qint64) {}));
    } catch (...) {
        return QtFuture::makeExceptionalFuture(std::current_exception());
    }
}

QFuture<void> BackupController::removeAlbumSelection(const SelectableAlbum &album)
{
    try {
        return afterAlbumChange(store()->deleteAlbumById(album.albumId).then([](bool) {}));
    } catch (...) {
        return QtFuture::makeExceptionalFuture(std::current_exception());
    }
}

QFuture<void> BackupController::afterAlbumChange(QFuture<void> stored)
{
    // The lists are published once stored; the count follows without being waited for.
    QPointer<BackupController> self(this);
    return stored
        .then(appContext(),
            [self] {
                if (!self)
                    return QtFuture::makeReadyFuture();
                return self->publishAlbumLists();
            })
        .unwrap()
        .then(appContext(), [self] {
            if (self)
                (void)self->updateBackupAssetCount();
        });
}

QFuture<void> BackupController::setAutoBackup(bool value)
{
    BackupState next = m_state;
    next.isAutoBackup = value;
    publish(next);
    return saveBackupSettingsRecord();
}

void BackupController::restoreBackupSettings()
{
    const auto record = store()->loadBackupSettingsRecord();
    if (!record)
        return;
    BackupState next = m_state;
    next.isAutoBackup = record->isAutoBackup;
    next.backgroundBackup = record->backgroundBackup;
    next.backupRequireWifi = record->backupRequireWifi;
    next.backupRequireCharging = record->backupRequireCharging;
    next.backupRequireBatteryNotLow = record->backupRequireBatteryNotLow;
    publish(next);
}

QFuture<void> BackupController::saveBackupSettingsRecord()
{
    BackupSettings record;
    record.backgroundBackup = m_state.backgroundBackup;
    record.backupRequireBatteryNotLow = m_state.backupRequireBatteryNotLow;
    record.backupRequireCharging = m_state.backupRequireCharging;
    record.backupRequireWifi = m_state.backupRequireWifi;
    record.isAutoBackup = m_state.isAutoBackup;
    try {
        return store()->putBackupRecord(record).then([](qint64) {});
    } catch (...) {
        return QtFuture::makeExceptionalFuture(std::current_exception());
    }
}

QFuture<void> BackupController::stopBackup()
{
    if (m_services.foreground)
        m_services.foreground->foregroundServiceStop();
    m_state.cancelToken.cancel();
    BackupState next = m_state;
    next.backupProgress = BackupProgressEnum::idle;
    publish(next);
    return QtFuture::makeReadyFuture();
}

bool BackupController::checkBackupConstraints() const
{
    if (!m_services.constraintsMet)
        return true;
    return m_services.constraintsMet(
        m_state.backupRequireBatteryNotLow, m_state.backupRequireCharging, m_state.backupRequireWifi);
}

QString BackupController::backupTargetFolder(StorageProfile &profile) const
{
    if (profile.autouploadPath && !profile.autouploadPath->isEmpty()) {
        QString path = *profile.autouploadPath;
        for (int i = 0; i < 5 && path.endsWith(QLatin1Char('/')); ++i)
            path.chop(1);
        profile.autouploadPath = path;
        return path;
    }
    return QStringLiteral("Automatic upload/") + m_services.deviceFolderName();
}

QFuture<QMap<QString, FileEntry>> BackupController::listRemoteBackupFolder()
{
    auto profile = m_services.currentProfile ? m_services.currentProfile() : std::nullopt;
    if (!profile)
        return QtFuture::makeExceptionalFuture<QMap<QString, FileEntry>>(
            std::make_exception_ptr(std::runtime_error("No current profile")));
    const QString folder = backupTargetFolder(*profile);
    const auto list = m_services.listRemoteFolder;
    return onPool([list, profile = *profile, folder] { return list(profile, folder); });
}

QFuture<std::optional<QList<PhotoAlbum>>> BackupController::requestAlbumsWithPermission()
{
    const std::shared_ptr<PhotoLibrary> library = m_services.library;
    QPointer<BackupController> self(this);
    return onPool([library]() -> std::optional<QList<PhotoAlbum>> {
        if (!photoPermissionGranted(library->requestPermission()))
            return std::nullopt;
        return library->albums(false);
    }).then(appContext(), [self, library](const std::optional<QList<PhotoAlbum>> &albums) {
        if (!albums && self) {
            Q_EMIT self->userMessage(QStringLiteral("Permissions to media files required"));
            QTimer::singleShot(1000, appContext(), [library] { library->openSystemSettings(); });
        }
        return albums;
    });
}

QFuture<QString> BackupController::matchExistingFiles()
{
    auto screenOn = std::make_shared<KeepScreenOn>();
    screenOn->enable();
    QPointer<BackupController> self(this);
    auto profile = m_services.currentProfile ? m_services.currentProfile() : std::nullopt;
    if (!profile)
        return QtFuture::makeExceptionalFuture<QString>(
            std::make_exception_ptr(std::runtime_error("No current profile")));
    const auto store = this->store();
    return listRemoteBackupFolder()
        .then(appContext(),
            [self](const QMap<QString, FileEntry> &remote) {
                if (!self)
                    return QtFuture::makeReadyFuture(
                        std::make_pair(remote, std::optional<QList<PhotoAlbum>>()));
                return self->requestAlbumsWithPermission().then(
                    [remote](const std::optional<QList<PhotoAlbum>> &albums) {
                        return std::make_pair(remote, albums);
                    });
            })
        .unwrap()
        .then(QThreadPool::globalInstance(),
            [self, library = m_services.library](
                const std::pair<QMap<QString, FileEntry>, std::optional<QList<PhotoAlbum>>> &found)
                -> std::optional<QSet<QString>> {
                const auto &[remote, albums] = found;
                if (!albums)
                    return std::nullopt;
                QSet<QString> remoteLower;
                for (auto it = remote.keyBegin(); it != remote.keyEnd(); ++it)
                    remoteLower.insert(it->toLower());
                // An asset counts as backed up only at its own path in the backup folder.
                const QList<PhotoAsset> everything
                    = library->assets(library->album(QString::fromLatin1(kAllAssetsAlbumId)), 0,
                        std::numeric_limits<int>::max());
                const QHash<QString, QString> names = backupRemoteNames(everything);
                QSet<QString> matched;
                for (const PhotoAlbum &album : *albums) {
                    const int count = library->assetCount(album);
                    for (const PhotoAsset &asset : library->assets(album, 0, count)) {
                        const QString name = backupRemoteName(asset, names);
                        if (!remoteLower.contains(name.toLower()))
                            continue;
                        if (asset.livePhotoVideoPath
                            && !remoteLower.contains(
                                livePhotoVideoRemoteName(name, *asset.livePhotoVideoPath).toLower()))
                            continue;
                        matched.insert(asset.id);
                    }
                }
                return matched;
            })
        .then(appContext(),
            [store, screenOn](const std::optional<QSet<QString>> &matched) -> QFuture<QString> {
                if (!matched)
                    return QtFuture::makeReadyFuture(
                        QStringLiteral("Failed to retrieve media files. Check permission."));
                const QSet<QString> ids = *matched;
                return store->countUploadedAssets()
                    .then([store, ids](qint64 before) {
                        return store->saveUploadedAssets(ids).then(
                            [before](const QList<qint64> &) { return before; });
                    })
                    .unwrap()
                    .then([store, ids](qint64 before) {
                        return store->countUploadedAssets().then([before, ids](qint64 after) {
                            const QString total = QString::number(ids.size());
                            if (after - before != 0)
                                return QStringLiteral("Matched ") + QString::number(after - before)
                                    + QStringLiteral(" new asset(s). Total uploaded asset IDs: ") + total;
                            return QStringLiteral("No new matches. Total uploaded asset IDs: ") + total;
                        });
                    })
                    .unwrap();
            })
        .unwrap();
}

QFuture<void> BackupController::resetUploadedFiles()
{
    QPointer<BackupController> self(this);
    return store()
        ->clearUploadedAssets()
        .then(appContext(),
            [self] {
                if (!self)
                    return QtFuture::makeReadyFuture();
                return self->reloadBackupInfo();
            })
        .unwrap();
}

void BackupController::setDisplayedAlbums(const QString &searchText)
{
    BackupState next = m_state;
    if (searchText.isEmpty()) {
        next.displayedAlbums = next.availableAlbums;
    } else {
        next.displayedAlbums.clear();
        const QString needle = searchText.toLower();
        for (const BackupAlbum &album : next.availableAlbums) {
            if (album.name().toLower().contains(needle))
                next.displayedAlbums.append(album);
        }
    }
    publish(next);
}

QFuture<void> BackupController::configureBackgroundBackup(BackgroundConfiguration configuration,
    std::function<void()> onBatteryInfo, std::function<void(const QString &key)> onError)
{
    const bool oldEnabled = m_state.backgroundBackup;
    const bool oldWifi = m_state.backupRequireWifi;
    const bool oldCharging = m_state.backupRequireCharging;
    const bool oldBattery = m_state.backupRequireBatteryNotLow;
    BackupState next = m_state;
    next.backgroundBackup = configuration.enabled.value_or(next.backgroundBackup);
    next.backupRequireWifi = configuration.requireWifi.value_or(next.backupRequireWifi);
    next.backupRequireCharging = configuration.requireCharging.value_or(next.backupRequireCharging);
    next.backupRequireBatteryNotLow
        = configuration.requireBatteryNotLow.value_or(next.backupRequireBatteryNotLow);
    publish(next);

    const QString errorKey = QStringLiteral("backup_controller_page_background_configure_error");
    ForegroundServiceClient *service = m_services.foreground.get();
    if (!next.backgroundBackup) {
        if (!service || !service->foregroundServiceDisable()) {
            BackupState restored = m_state;
            restored.backgroundBackup = oldEnabled;
            publish(restored);
            if (onError)
                onError(errorKey);
        }
        return QtFuture::makeReadyFuture();
    }
    bool ready = oldEnabled;
    if (!oldEnabled) {
        if (service && !service->foregroundServiceIgnoresBatteryOptimizations() && onBatteryInfo)
            QTimer::singleShot(0, appContext(), onBatteryInfo);
        ready = service && service->foregroundServiceEnable();
    }
    if (ready
        && service->foregroundServiceConfigure(
            next.backupRequireWifi, next.backupRequireCharging, next.backupRequireBatteryNotLow, 50000)) {
        return saveBackupSettingsRecord();
    }
    BackupState restored = m_state;
    restored.backgroundBackup = oldEnabled;
    restored.backupRequireWifi = oldWifi;
    restored.backupRequireCharging = oldCharging;
    restored.backupRequireBatteryNotLow = oldBattery;
    publish(restored);
    if (onError)
        onError(errorKey);
    return QtFuture::makeReadyFuture();
}

QFuture<QString> BackupController::runForegroundBackup()
{
    BackupState next = m_state;
    next.backupProgress = BackupProgressEnum::inProgress;
    publish(next);
    QPointer<BackupController> self(this);
    const auto setIdle = [self] {
        if (!self)
            return;
        BackupState idle = self->m_state;
        idle.backupProgress = BackupProgressEnum::idle;
        self->publish(idle);
    };
    const auto release = [holder = QPointer<LockHolder>(m_services.lockHolder)] {
        if (holder)
            releaseBackupLock(*holder);
    };
    if (!m_services.lockHolder || !m_services.transfers) {
        setIdle();
        return QtFuture::makeReadyFuture(QStringLiteral("Backup is not available"));
    }
    auto profile = m_services.currentProfile ? m_services.currentProfile() : std::nullopt;
    if (!profile) {
        setIdle();
        return QtFuture::makeReadyFuture(QStringLiteral("No current profile"));
    }
    Clock &clock = m_services.clock ? *m_services.clock : systemClock();
    const auto failed = [self, setIdle](const QString &error) {
        if (self && self->m_services.showNotification)
            self->m_services.showNotification(QStringLiteral("Media backup failed!"));
        const QString text = QStringLiteral("Foreground backup exception: ") + error;
        instanceLog().warning(text);
        setIdle();
        return QStringLiteral("Media backup failed!");
    };
    return acquireLockWithTimeout(m_services.lockHolder, clock)
        .then(appContext(),
            [self, setIdle, release, profile = *profile, failed](bool taken) -> QFuture<QString> {
                if (!self)
                    return QtFuture::makeReadyFuture(QString());
                if (!taken) {
                    backupLog().warning(
                        QStringLiteral("runForegroundBackup failed to acquireLockWithTimeout"));
                    setIdle();
                    return QtFuture::makeReadyFuture(QStringLiteral("Another backup is running"));
                }
                if (!self->checkBackupConstraints()) {
                    backupLog().info(QStringLiteral("Backup constraints not met - finish"));
                    setIdle();
                    release();
                    return QtFuture::makeReadyFuture(
                        QStringLiteral("Backup waits for its conditions (network, charging, battery)"));
                }
                const auto library = self->m_services.library;
                return onPool([library] { return library->requestPermission(); })
                    .then(appContext(),
                        [self, setIdle, release, profile, failed](
                            PhotoPermissionState permission) -> QFuture<QString> {
                            if (!self) {
                                release();
                                return QtFuture::makeReadyFuture(QString());
                            }
                            if (!photoPermissionGranted(permission)) {
                                const auto library = self->m_services.library;
                                QTimer::singleShot(
                                    1000, appContext(), [library] { library->openSystemSettings(); });
                                setIdle();
                                release();
                                return QtFuture::makeReadyFuture(
                                    QStringLiteral("Permissions to media files required"));
                            }
                            return self->reloadBackupInfo()
                                .then(appContext(),
                                    [self, setIdle, profile]() -> QFuture<QString> {
                                        if (!self)
                                            return QtFuture::makeReadyFuture(QString());
                                        self->m_services.library->clearFileCache();
                                        if (self->m_state.candidateAssetIds.isEmpty()) {
                                            backupLog().info(QStringLiteral("No assets to backup - finish"));
                                            setIdle();
                                            return QtFuture::makeReadyFuture(QString());
                                        }
                                        if (self->m_services.showNotification)
                                            self->m_services.showNotification(
                                                QStringLiteral("Media backup running..."));
                                        if (self->m_state.cancelToken.isCancelled()) {
                                            BackupState fresh = self->m_state;
                                            fresh.cancelToken = CancelToken();
                                            self->publish(fresh);
                                        }
                                        const auto store = self->store();
                                        BackupPassInput input;
                                        input.profile = profile;
                                        input.selected = self->m_state.selectedBackupAlbums;
                                        input.excluded = self->m_state.excludedBackupAlbums;
                                        input.cancel = self->m_state.cancelToken;
                                        return store->uploadedAssetIds()
                                            .then(appContext(),
                                                [self, input](const QSet<QString> &uploaded) mutable {
                                                    input.uploaded = uploaded;
                                                    if (!self)
                                                        return QtFuture::makeReadyFuture(false);
                                                    return runBackupPass(*self, input);
                                                })
                                            .unwrap()
                                            .then(appContext(), [self, setIdle](bool) {
                                                if (self && self->m_services.cancelNotification)
                                                    self->m_services.cancelNotification();
                                                setIdle();
                                                return QString();
                                            });
                                    })
                                .unwrap()
                                .then(appContext(),
                                    [release](const QString &text) {
                                        release();
                                        return text;
                                    })
                                .onFailed(appContext(), [release, failed] {
                                    release();
                                    return failed(currentExceptionText());
                                });
                        })
                    .unwrap();
            })
        .unwrap();
}

} // namespace halvane
