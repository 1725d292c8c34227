#include "sync/sync_job_runner.h"

#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_error.h"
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

// How many files the sync would delete, from a dry run of the same job under the same group (so
// that a stop of the task stops it too); the group's statistics are reset afterwards.
qint64 plannedDeletes(RcloneBridge &bridge, const RcloneCommand &command, const QString &group)
{
    (void)callRcloneRpc(bridge, QStringLiteral("core/stats-reset"),
        QJsonObject { { QStringLiteral("group"), group } }, false);
    QJsonObject args = command.args;
    QJsonObject config = args.value(QStringLiteral("_config")).toObject();
    config.insert(QStringLiteral("DryRun"), true);
    args.insert(QStringLiteral("_config"), config);
    const RcloneRpcResult dry = callRcloneRpc(bridge, command.method, args, false);
    raiseRcloneRpcError(dry.error);
    const RcloneRpcResult stats = callRcloneRpc(
        bridge, QStringLiteral("core/stats"), QJsonObject { { QStringLiteral("group"), group } }, true);
    (void)callRcloneRpc(bridge, QStringLiteral("core/stats-reset"),
        QJsonObject { { QStringLiteral("group"), group } }, false);
    return qint64(stats.reply.value(QStringLiteral("deletes")).toDouble());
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
            // rclone's own limit stops only after deleting that many; the dry run refuses first.
            const qint64 files = destinationFileCount(bridge, job);
            const qint64 allowed = syncMaxDeleteCount(files, *job.maxDeletePercent);
            if (files > 0) {
                const qint64 deletes = plannedDeletes(bridge, command, job.group);
                if (deletes > allowed)
                    throw RcloneError(QStringLiteral("Sync aborted: it would delete %1 of %2 files at the "
                                                     "destination, more than the max delete limit of %3 %.")
                                          .arg(deletes)
                                          .arg(files)
                                          .arg(*job.maxDeletePercent));
            }
            QJsonObject config = command.args.value(QStringLiteral("_config")).toObject();
            config.insert(QStringLiteral("MaxDelete"), allowed);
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
