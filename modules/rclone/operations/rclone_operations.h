#pragma once

#include "rclone/daemon/rclone_rpc_result.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

namespace halvane {

class RcloneBridge;

// Blocking calls for rclone workers. Remote names may be bare ("work") or roots ("work:"); reply
// errors are raised. Every transfer carries a statistics group, by which its progress is read
// and by which it is stopped.

// "operations/copyfile" from a remote file to a local path.
RcloneRpcResult rcloneCopyRemoteFileToLocal(RcloneBridge &bridge, const QString &remoteName,
    const QString &srcPath, const QString &localPath, const QString &group,
    const std::function<void()> &whileRunning = {});
// A remote file's content, fetched through a temporary file in a private folder.
QByteArray rcloneDownloadToBytes(
    RcloneBridge &bridge, const QString &remoteName, const QString &srcPath, const QString &group);
// "operations/copyfile" from a local file to a remote path.
RcloneRpcResult rcloneCopyLocalFile(RcloneBridge &bridge, const QString &remoteName, const QString &localPath,
    const QString &dstPath, const QString &group);
// Uploads bytes through a temporary file in a private folder, with the given modification time
// (seconds since 1970-01-01 UTC, to the millisecond) when there is one.
RcloneRpcResult rcloneUploadBytes(RcloneBridge &bridge, const QString &remoteName, const QByteArray &bytes,
    const QString &dstPath, std::optional<double> modTime, const QString &group);

RcloneRpcResult rcloneMkdir(RcloneBridge &bridge, const QString &fs, const QString &remote);
RcloneRpcResult rcloneDeleteFile(RcloneBridge &bridge, const QString &remoteName, const QString &path);
// Removes a folder with its contents.
RcloneRpcResult rclonePurge(RcloneBridge &bridge, const QString &remoteName, const QString &path);

// Stops every job of the group.
RcloneRpcResult rcloneStopGroup(RcloneBridge &bridge, const QString &group);
// Stops the group of the first running transfer of that name; nothing when none runs.
void stopRcloneTransferByName(RcloneBridge &bridge, const QString &name);

// On an rclone worker: one entry's download, into `localPath`, or into memory when it is empty
// (then the future gives the bytes). With a local file, `progress` receives the group's bytes so
// far about every 500 ms, on the worker's thread.
QFuture<QByteArray> rcloneDownloadFile(const QString &remoteName, const QString &srcPath,
    const QString &localPath, const QString &group, std::function<void(qint64 bytes)> progress = {});

} // namespace halvane
