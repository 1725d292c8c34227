#pragma once

#include "rclone/daemon/rclone_rpc_result.h"
#include "sync/sync_job.h"

#include <QFuture>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvane {

class RcloneBridge;

// Blocking: runs one sync job through the daemon and raises its reply error
// (RcloneDeleteSkippedError by type). A one-way sync first counts the destination's files and
// lets rclone delete at most its percentage of them.
RcloneRpcResult runSyncJobBlocking(RcloneBridge &bridge, const SyncJobArguments &job);

// The same on an rclone worker.
QFuture<RcloneRpcResult> startSyncJob(const SyncJobArguments &job);

// The max delete limit of a two-way run, which rclone's remote control does not take: each side's
// files of the last run's listing (in `workFolder`) against the side now. Throws RcloneError when
// more than `percent` of a side's files were deleted; gives why it could not check (no listing),
// none when the run may go forced.
std::optional<QString> bisyncDeleteGuard(RcloneBridge &bridge, const QString &path1, const QString &path2,
    int percent, const std::optional<QJsonObject> &filter, const QString &workFolder);

// How many files the one-way guard lets rclone delete when the destination holds `files`.
qint64 syncMaxDeleteCount(qint64 files, int percent);

} // namespace halvane
