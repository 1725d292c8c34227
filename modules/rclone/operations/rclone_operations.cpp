#include "rclone/operations/rclone_operations.h"

#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_error.h"
#include "rclone/daemon/rclone_private_folder.h"
#include "rclone/remotes/rclone_remote_root.h"
#include "rclone/operations/rclone_transfer_stats.h"
#include "rclone/daemon/rclone_worker.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTimeZone>

namespace halvane {

namespace {

const QString kTempName = QStringLiteral("content");

QJsonObject copyArgs(const QString &srcFs, const QString &srcRemote, const QString &dstFs,
    const QString &dstRemote, const QString &group)
{
    return QJsonObject { { QStringLiteral("srcFs"), srcFs }, { QStringLiteral("srcRemote"), srcRemote },
        { QStringLiteral("dstFs"), dstFs }, { QStringLiteral("dstRemote"), dstRemote },
        { QStringLiteral("_group"), group } };
}

} // namespace

RcloneRpcResult rcloneCopyRemoteFileToLocal(RcloneBridge &bridge, const QString &remoteName,
    const QString &srcPath, const QString &localPath, const QString &group,
    const std::function<void()> &whileRunning)
{
    const QFileInfo local(localPath);
    return callRcloneRpc(bridge, QStringLiteral("operations/copyfile"),
        copyArgs(rcloneRemoteRoot(remoteName), srcPath, local.absolutePath(), local.fileName(), group), true,
        whileRunning);
}

QByteArray rcloneDownloadToBytes(
    RcloneBridge &bridge, const QString &remoteName, const QString &srcPath, const QString &group)
{
    const RclonePrivateFolder folder;
    const QString path = folder.filePath(kTempName);
    rcloneCopyRemoteFileToLocal(bridge, remoteName, srcPath, path, group);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw RcloneError(QStringLiteral("Cannot read the downloaded file: ") + file.errorString());
    return file.readAll();
}

RcloneRpcResult rcloneCopyLocalFile(RcloneBridge &bridge, const QString &remoteName, const QString &localPath,
    const QString &dstPath, const QString &group)
{
    const QFileInfo local(localPath);
    return callRcloneRpc(bridge, QStringLiteral("operations/copyfile"),
        copyArgs(local.absolutePath(), local.fileName(), rcloneRemoteRoot(remoteName), dstPath, group));
}

RcloneRpcResult rcloneUploadBytes(RcloneBridge &bridge, const QString &remoteName, const QByteArray &bytes,
    const QString &dstPath, std::optional<double> modTime, const QString &group)
{
    const RclonePrivateFolder folder;
    const QString path = folder.filePath(kTempName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw RcloneError(QStringLiteral("Cannot create the upload's temporary file: ") + file.errorString());
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw RcloneError(QStringLiteral("Cannot write the upload's temporary file: ") + file.errorString());
    if (modTime) {
        const QDateTime time = QDateTime::fromMSecsSinceEpoch(qint64(*modTime * 1000), QTimeZone::utc());
        if (!file.setFileTime(time, QFileDevice::FileModificationTime))
            throw RcloneError(
                QStringLiteral("Cannot set the upload's modification time: ") + file.errorString());
    }
    file.close();
    return rcloneCopyLocalFile(bridge, remoteName, path, dstPath, group);
}

RcloneRpcResult rcloneMkdir(RcloneBridge &bridge, const QString &fs, const QString &remote)
{
    return callRcloneRpc(bridge, QStringLiteral("operations/mkdir"),
        QJsonObject { { QStringLiteral("fs"), fs }, { QStringLiteral("remote"), remote } });
}

RcloneRpcResult rcloneDeleteFile(RcloneBridge &bridge, const QString &remoteName, const QString &path)
{
    return callRcloneRpc(bridge, QStringLiteral("operations/deletefile"),
        QJsonObject {
            { QStringLiteral("fs"), rcloneRemoteRoot(remoteName) }, { QStringLiteral("remote"), path } });
}

RcloneRpcResult rclonePurge(RcloneBridge &bridge, const QString &remoteName, const QString &path)
{
    return callRcloneRpc(bridge, QStringLiteral("operations/purge"),
        QJsonObject {
            { QStringLiteral("fs"), rcloneRemoteRoot(remoteName) }, { QStringLiteral("remote"), path } });
}

RcloneRpcResult rcloneStopGroup(RcloneBridge &bridge, const QString &group)
{
    return callRcloneRpc(
        bridge, QStringLiteral("job/stopgroup"), QJsonObject { { QStringLiteral("group"), group } });
}

void stopRcloneTransferByName(RcloneBridge &bridge, const QString &name)
{
    const RcloneRpcResult stats = rcloneCoreStats(bridge, std::nullopt);
    for (const QJsonValue &value : stats.reply.value(QStringLiteral("transferring")).toArray()) {
        const QJsonObject transfer = value.toObject();
        if (transfer.value(QStringLiteral("name")).toString() == name) {
            rcloneStopGroup(bridge, transfer.value(QStringLiteral("group")).toString());
            return;
        }
    }
}

QFuture<QByteArray> rcloneDownloadFile(const QString &remoteName, const QString &srcPath,
    const QString &localPath, const QString &group, std::function<void(qint64 bytes)> progress)
{
    return runInRcloneWorker([=]() -> QByteArray {
        RcloneBridge &bridge = getRcloneBridge();
        if (localPath.isEmpty())
            return rcloneDownloadToBytes(bridge, remoteName, srcPath, group);
        const auto tick = [&] {
            if (!progress)
                return;
            const RcloneRpcResult stats = rcloneCoreStats(bridge, group);
            const QJsonValue bytes = stats.reply.value(QStringLiteral("bytes"));
            if (bytes.isDouble())
                progress(bytes.toInteger());
        };
        const RcloneRpcResult result
            = rcloneCopyRemoteFileToLocal(bridge, remoteName, srcPath, localPath, group, tick);
        const QJsonValue error = result.reply.value(QStringLiteral("error"));
        if (error.isString() && !error.toString().isEmpty())
            throw RcloneError(error.toString());
        return {};
    });
}

} // namespace halvane
