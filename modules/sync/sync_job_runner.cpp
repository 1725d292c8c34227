#include "sync/sync_job_runner.h"

#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_worker.h"
#include "rclone/operations/rclone_transfer_job.h"
#include "rclone/remotes/rclone_remote_root.h"

namespace halvane {

namespace {

qint64 destinationFileCount(RcloneBridge &bridge, const SyncJobArguments &job)
{
    const RcloneRpcResult size = callRcloneRpc(bridge, QStringLiteral("operations/size"),
        QJsonObject { { QStringLiteral("fs"), rcloneRemoteRoot(job.dstRemote) + job.dstPath } }, false);
    // A destination that does not exist yet holds nothing to delete.
    if (size.error)
        return 0;
    return qint64(size.reply.value(QStringLiteral("count")).toDouble());
}

} // namespace

qint64 syncMaxDeleteCount(qint64 files, int percent)
{
    return files * qBound(0, percent, 100) / 100;
}

RcloneRpcResult runSyncJobBlocking(RcloneBridge &bridge, const SyncJobArguments &job)
{
    RcloneRpcResult result;
    if (job.twoWay) {
        RcloneBisyncRequest request;
        request.remote1 = job.srcRemote;
        request.path1 = job.srcPath;
        request.remote2 = job.dstRemote;
        request.path2 = job.dstPath;
        request.resync = job.resync;
        request.resilient = job.resilient;
        request.maxDelete = job.maxDeletePercent;
        request.group = job.group;
        request.filter = job.filter;
        result = rcloneBisync(bridge, request);
    } else {
        RcloneCommand command = rcloneTransferCommand(job.srcRemote, job.srcPath, job.dstRemote, job.dstPath,
            job.operationType, true, job.group, job.filter);
        if (job.maxDeletePercent) {
            QJsonObject config = command.args.value(QStringLiteral("_config")).toObject();
            config.insert(QStringLiteral("MaxDelete"),
                syncMaxDeleteCount(destinationFileCount(bridge, job), *job.maxDeletePercent));
            command.args.insert(QStringLiteral("_config"), config);
        }
        result = callRcloneRpc(bridge, command.method, command.args, false);
    }
    raiseRcloneRpcError(result.error);
    return result;
}

QFuture<RcloneRpcResult> startSyncJob(const SyncJobArguments &job)
{
    return runInRcloneWorker([job] { return runSyncJobBlocking(getRcloneBridge(), job); });
}

} // namespace halvane
