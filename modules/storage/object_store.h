#pragma once

#include "core/settings/shared_enums.h"
#include "storage/backup_settings.h"
#include "storage/database_worker.h"
#include "storage/selectable_album.h"
#include "storage/uploaded_asset.h"

#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

#include <memory>
#include <optional>

namespace halvane {

// The backup's per-profile object store: the collections "UploadedAsset", "SelectableAlbum" and
// "BackupSettings" in one SQLite file in the instance's folder. Objects are keyed by their
// identity; the unique "id" index makes a put of a known id replace the stored object.
class ObjectStore
{
public:
    static constexpr int kVersion = 1;
    static DatabaseSchema schema();

    // Opens the instance `name` in the folder of that name below the support folder.
    static std::shared_ptr<ObjectStore> open(const QString &supportDir, const QString &name);
    ObjectStore(QString name, std::shared_ptr<DatabaseWorker> worker);

    QString name() const { return m_name; }
    std::shared_ptr<DatabaseWorker> worker() const { return m_worker; }

    QFuture<QList<UploadedAsset>> uploadedAssets();
    // The assetId of every uploaded asset.
    QFuture<QSet<QString>> uploadedAssetIds();
    // One write transaction; gives the identities.
    QFuture<QList<qint64>> saveUploadedAssets(const QSet<QString> &assetIds);
    QFuture<qint64> countUploadedAssets();
    // Deletes every uploaded-asset record in one write transaction.
    QFuture<void> clearUploadedAssets();
    // Called on the store's worker after each change of the uploaded assets through this
    // instance; gives an id for removeUploadedAssetsListener.
    int addUploadedAssetsListener(std::function<void()> listener);
    void removeUploadedAssetsListener(int id);

    QFuture<QList<SelectableAlbum>> selectableAlbumsBySelection(BackupSelection selection);
    QFuture<qint64> putBackupRecord(const SelectableAlbum &album);
    QFuture<qint64> putBackupRecord(const BackupSettings &settings);
    // Whether an album with that id was there.
    QFuture<bool> deleteAlbumById(const QString &albumId);
    // Blocks until read.
    std::optional<BackupSettings> loadBackupSettingsRecord();

private:
    QString m_name;
    std::shared_ptr<DatabaseWorker> m_worker;
    std::shared_ptr<struct ObjectStoreListeners> m_listeners;
};

// The instance name of a profile's store: its id without the encryption key, base64-decoded
// (either alphabet), written again as padded base64url, cut to 16 characters, leading "_" removed.
QString objectStoreNameForProfile(const QString &profileIdWithoutEncryptionKey);

// Opens the store of the profile as the process's backup store; the instance open before (of any
// name) is closed first, so one is open at a time.
std::shared_ptr<ObjectStore> openUploadedAssetStore(
    const QString &supportDir, const QString &profileIdWithoutEncryptionKey);
// The open instance of that name, or null.
std::shared_ptr<ObjectStore> objectStoreByName(const QString &name);
// The backup store; a StorageError when none is open.
std::shared_ptr<ObjectStore> backupObjectStore();

} // namespace halvane
