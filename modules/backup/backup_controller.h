#pragma once

#include "backup/backup_state.h"
#include "backup/photo_library.h"
#include "browser/file_entry.h"
#include "profiles/storage_profile.h"

#include <QFuture>
#include <QMap>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace halvane {

class Clock;
class ForegroundServiceClient;
class LockHolder;
class ObjectStore;
class TransferManager;

// Everything the controller reaches outside itself, handed over by whoever makes it.
struct BackupServices
{
    std::shared_ptr<PhotoLibrary> library;
    // The profile's uploaded-asset store; throws while none is open.
    std::function<std::shared_ptr<ObjectStore>()> store;
    // The current profile, or none.
    std::function<std::optional<StorageProfile>()> currentProfile;
    std::shared_ptr<ForegroundServiceClient> foreground;
    // Uploads of the runs go through it; null where only counting happens.
    TransferManager *transfers = nullptr;
    // The holder of the named lock during runs in this instance.
    LockHolder *lockHolder = nullptr;
    // The run constraints: true when a run may start now.
    std::function<bool(bool requireBatteryNotLow, bool requireCharging, bool requireWifi)> constraintsMet;
    // The progress notification of foreground runs ("Media backup running...").
    std::function<void(const QString &title)> showNotification;
    std::function<void()> cancelNotification;
    // The folder below "Automatic upload/" for this device.
    std::function<QString()> deviceFolderName;
    // Every file below the backup folder of the profile, by its path relative to that folder.
    // By default the profile's S3 bucket or rclone remote.
    std::function<QMap<QString, FileEntry>(const StorageProfile &profile, const QString &folder)>
        listRemoteFolder;
    // A thumbnail for the uploaded file (blocking; run on a worker). None: no thumbnails.
    std::function<void(const StorageProfile &profile, const FileEntry &entry, const QString &localFile)>
        makeThumbnail;
    Clock *clock = nullptr;
};

// The lock-acquire time-out of runs; the test entry of the playground uses a shorter one.
inline constexpr int kBackupLockTimeoutSeconds = 30;

// The backup's model: the published state, the album choices, the counts, the settings record
// and the runs. Lives on the UI thread (or the background instance's); blocking work runs on
// workers and comes back here.
class BackupController : public QObject
{
    Q_OBJECT

public:
    explicit BackupController(BackupServices services, QObject *parent = nullptr);
    ~BackupController() override;

    const BackupState &state() const { return m_state; }
    PhotoLibrary &library() const { return *m_services.library; }
    const BackupServices &services() const { return m_services; }

    QFuture<void> reloadBackupInfo();
    QFuture<void> loadAvailableBackupAlbumsInfo();
    QFuture<void> updateBackupAssetCount();
    QFuture<void> updateBackupAssetCountFast();
    QFuture<void> setAlbumSelection(SelectableAlbum album, BackupSelection selection, bool onlyNew = false);
    QFuture<void> removeAlbumSelection(const SelectableAlbum &album);
    QFuture<void> setAutoBackup(bool value);
    void restoreBackupSettings();
    QFuture<void> saveBackupSettingsRecord();
    QFuture<void> stopBackup();
    bool checkBackupConstraints() const;
    // "Automatic upload/<device>" unless the profile names a folder; trims up to five trailing "/".
    QString backupTargetFolder(StorageProfile &profile) const;
    // Every file below the backup folder of the current profile, by path inside that folder.
    QFuture<QMap<QString, FileEntry>> listRemoteBackupFolder();
    // The albums, or none when the library refused access.
    QFuture<std::optional<QList<PhotoAlbum>>> requestAlbumsWithPermission();
    // "Match existing files" once confirmed: gives the toast text.
    QFuture<QString> matchExistingFiles();
    // "Reset uploaded files" once confirmed.
    QFuture<void> resetUploadedFiles();
    void setDisplayedAlbums(const QString &searchText);

    struct BackgroundConfiguration
    {
        std::optional<bool> enabled;
        std::optional<bool> requireWifi;
        std::optional<bool> requireCharging;
        std::optional<bool> requireBatteryNotLow;
    };
    // Switches the service on or off and hands it the constraints; onBatteryInfo when the device
    // still optimises the application's battery use, onError with a translation key.
    QFuture<void> configureBackgroundBackup(BackgroundConfiguration configuration,
        std::function<void()> onBatteryInfo = {}, std::function<void(const QString &key)> onError = {});

    // A run from the backup page. Gives a text for the user when the run did not start (no
    // lock, no access, constraints not met); empty otherwise.
    QFuture<QString> runForegroundBackup();

    // The albums' assets as the runs and counts see them (blocking).
    QList<PhotoAsset> collectAlbumAssets(const QList<SelectableAlbum> &albums, bool unfiltered) const;

Q_SIGNALS:
    void stateChanged(const halvane::BackupState &state);
    // Text for a toast from work that was not started by a screen (permission lost mid-run...).
    void userMessage(const QString &text);

private:
    void publish(BackupState state);
    std::shared_ptr<ObjectStore> store() const;
    QFuture<void> publishAlbumLists();
    QFuture<void> afterAlbumChange(QFuture<void> stored);

    BackupServices m_services;
    BackupState m_state;
    std::shared_ptr<bool> m_alive;
};

} // namespace halvane
