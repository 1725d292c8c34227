#include "rclone/operations/rclone_transfer_job.h"

#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_error.h"
#include "rclone/daemon/rclone_worker.h"
#include "rclone/remotes/rclone_remote_root.h"

namespace halvane {

namespace {

QJsonObject tuningConfig()
{
    return QJsonObject { { QStringLiteral("MultiThreadStreams"), RcloneJobTuning::multiThreadStreams },
        { QStringLiteral("Transfers"), RcloneJobTuning::transfers },
        { QStringLiteral("ModifyWindow"), QLatin1String(RcloneJobTuning::modifyWindow) },
        { QStringLiteral("UseListR"), true }, { QStringLiteral("UseServerModTime"), true } };
}

QString bisyncPath(const QString &remote, const QString &path)
{
    QString joined = rcloneRemoteRoot(remote) + path;
    if (joined.startsWith(QLatin1String("//")))
        joined.remove(0, 1);
    return joined;
}

} // namespace

RcloneCommand rcloneTransferCommand(const QString &srcRemote, const QString &srcPath,
    const QString &dstRemote, const QString &dstPath, const QString &operationKind, bool isDirectory,
    const QString &group, const std::optional<QJsonObject> &filter)
{
    QString method;
    if (operationKind == QLatin1String("rename") || operationKind == QLatin1String("move")) {
        method = isDirectory ? QStringLiteral("sync/move") : QStringLiteral("operations/movefile");
    } else if (operationKind == QLatin1String("copy") || operationKind == QLatin1String("upload")) {
        method = isDirectory ? QStringLiteral("sync/copy") : QStringLiteral("operations/copyfile");
    } else if (operationKind == QLatin1String("sync")) {
        if (!isDirectory)
            throw RcloneError(QStringLiteral("Sync mode is only available for directories. Src: ") + srcPath
                + QStringLiteral(", dst: ") + dstPath
                + QStringLiteral(". This issue shouldn't happen. Please contact support"));
        method = QStringLiteral("sync/sync");
    } else {
        throw RcloneError(QStringLiteral("Unknown transfer operation: ") + operationKind);
    }

    RcloneCommand command;
    command.method = method;
    if (!isDirectory) {
        command.args = QJsonObject { { QStringLiteral("srcFs"), rcloneRemoteRoot(srcRemote) },
            { QStringLiteral("srcRemote"), srcPath },
            { QStringLiteral("dstFs"), rcloneRemoteRoot(dstRemote) },
            { QStringLiteral("dstRemote"), dstPath }, { QStringLiteral("_group"), group } };
        return command;
    }
    QJsonObject config = tuningConfig();
    config.insert(QStringLiteral("UpdateOlder"), true);
    command.args = QJsonObject { { QStringLiteral("srcFs"), rcloneRemoteRoot(srcRemote) + srcPath },
        { QStringLiteral("dstFs"), rcloneRemoteRoot(dstRemote) + dstPath },
        { QStringLiteral("_config"), config },
        { QStringLiteral("_filter"), filter ? QJsonValue(*filter) : QJsonValue(QJsonValue::Null) },
        { QStringLiteral("createEmptySrcDirs"), true }, { QStringLiteral("_group"), group } };
    return command;
}

RcloneRpcResult rcloneTransferJob(RcloneBridge &bridge, const QString &srcRemote, const QString &srcPath,
    const QString &dstRemote, const QString &dstPath, const QString &operationKind, bool isDirectory,
    const QString &group, const std::optional<QJsonObject> &filter)
{
    const RcloneCommand command = rcloneTransferCommand(
        srcRemote, srcPath, dstRemote, dstPath, operationKind, isDirectory, group, filter);
    return callRcloneRpc(bridge, command.method, command.args, false);
}

QJsonObject rcloneBisyncArguments(const RcloneBisyncRequest &request)
{
    QJsonObject args { { QStringLiteral("path1"), bisyncPath(request.remote1, request.path1) },
        { QStringLiteral("path2"), bisyncPath(request.remote2, request.path2) },
        { QStringLiteral("createEmptySrcDirs"), true }, { QStringLiteral("_config"), tuningConfig() },
        { QStringLiteral("_group"), request.group } };
    if (request.resync)
        args.insert(QStringLiteral("resync"), *request.resync);
    if (request.resilient)
        args.insert(QStringLiteral("resilient"), *request.resilient);
    if (request.maxDelete)
        args.insert(QStringLiteral("maxDelete"), *request.maxDelete);
    if (request.force)
        args.insert(QStringLiteral("force"), true);
    if (request.filter)
        args.insert(QStringLiteral("_filter"), *request.filter);
    return args;
}

RcloneRpcResult rcloneBisync(RcloneBridge &bridge, const RcloneBisyncRequest &request)
{
    return callRcloneRpc(bridge, QStringLiteral("sync/bisync"), rcloneBisyncArguments(request), false);
}

QFuture<RcloneRpcResult> startRcloneTransferJob(const QString &srcRemote, const QString &srcPath,
    const QString &dstRemote, const QString &dstPath, const QString &operationKind, bool isDirectory,
    const QString &group, const std::optional<QJsonObject> &filter)
{
    return runInRcloneWorker([=] {
        RcloneRpcResult result = rcloneTransferJob(getRcloneBridge(), srcRemote, srcPath, dstRemote, dstPath,
            operationKind, isDirectory, group, filter);
        raiseRcloneRpcError(result.error);
        return result;
    });
}

QFuture<RcloneRpcResult> startRcloneBisync(const RcloneBisyncRequest &request)
{
    return runInRcloneWorker([request] {
        RcloneRpcResult result = rcloneBisync(getRcloneBridge(), request);
        raiseRcloneRpcError(result.error);
        return result;
    });
}

} // namespace halvane
