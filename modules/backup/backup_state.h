#pragma once

#include "core/network/http_client.h"
#include "core/settings/shared_enums.h"
#include "storage/selectable_album.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace halvane {

// A device album as the backup screens show it: the stored decision plus, in memory only, the
// thumbnail of its first asset.
struct BackupAlbum
{
    SelectableAlbum album;
    std::optional<QByteArray> thumbnail;

    QString albumId() const { return album.albumId; }
    QString name() const { return album.name; }
};

// What the backup screens show; every change is a new value.
struct BackupState
{
    BackupProgressEnum backupProgress = BackupProgressEnum::idle;
    CancelToken cancelToken;
    bool isAutoBackup = false;
    bool backgroundBackup = false;
    bool backupRequireWifi = true;
    bool backupRequireCharging = false;
    bool backupRequireBatteryNotLow = true;
    QList<BackupAlbum> availableAlbums;
    QList<BackupAlbum> displayedAlbums;
    QList<SelectableAlbum> selectedBackupAlbums;
    QList<SelectableAlbum> excludedBackupAlbums;
    QSet<QString> uploadedAssetIds;
    QSet<QString> backedUpAssetIds;
    QSet<QString> candidateAssetIds;

    int remainingCount() const { return int(candidateAssetIds.size() - backedUpAssetIds.size()); }
    bool isSelected(const QString &albumId) const;
    bool isExcluded(const QString &albumId) const;
    // The one album of the selection, and this is it.
    bool isOnlySelected(const QString &albumId) const;
};

BackupState initialBackupState();

// "isAll" or "Recents": such an album can be included but never excluded.
bool albumContainsAllAssets(const QString &albumId, const QString &name);

} // namespace halvane
