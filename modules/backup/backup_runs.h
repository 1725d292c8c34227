#pragma once

#include "backup/photo_library.h"
#include "core/network/http_client.h"
#include "profiles/storage_profile.h"
#include "storage/selectable_album.h"

#include <QFuture>
#include <QHash>
#include <QSet>
#include <QString>

namespace halvane {

class BackupController;

// What one pass uploads from: the albums' decisions and the ids already recorded.
struct BackupPassInput
{
    StorageProfile profile;
    QList<SelectableAlbum> selected;
    QList<SelectableAlbum> excluded;
    QSet<QString> uploaded;
    CancelToken cancel;
};

// The name of each asset inside the backup folder: its title, unless another asset of the
// library has the same title (letter case aside), in which case every one of them gets its id
// before the extension, so no two assets ever land on one path.
QHash<QString, QString> backupRemoteNames(const QList<PhotoAsset> &libraryAssets);
QString backupRemoteName(const PhotoAsset &asset, const QHash<QString, QString> &names);
// The live photo's video beside its still: the still's name with the video's extension.
QString livePhotoVideoRemoteName(const QString &stillName, const QString &videoPath);
// folder + "/" + name, or the name alone for an empty folder.
QString backupRemotePath(const QString &folder, const QString &name);

// One pass over the selected albums: every asset not yet recorded is uploaded, one after another,
// and recorded once its upload completed. An asset in two albums is uploaded once. True when
// nothing failed and the pass was not cancelled. Runs on the controller's thread.
QFuture<bool> runBackupPass(BackupController &controller, BackupPassInput input);

// The background instance's pass: constraints first (not met: true, nothing due), then the
// stored decisions and a pass. The named lock is held by the caller.
QFuture<bool> runBackgroundBackupPass(
    BackupController &controller, const StorageProfile &profile, CancelToken cancel);

} // namespace halvane
