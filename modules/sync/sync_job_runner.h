#pragma once

#include "rclone/daemon/rclone_rpc_result.h"
#include "sync/sync_job.h"

#include <QFuture>

namespace halvane {

class RcloneBridge;

// Blocking: runs one sync job through the daemon and raises its reply error
// (RcloneDeleteSkippedError by type). A one-way sync first counts the destination's files and
// lets rclone delete at most its percentage of them.
RcloneRpcResult runSyncJobBlocking(RcloneBridge &bridge, const SyncJobArguments &job);

// The same on an rclone worker.
QFuture<RcloneRpcResult> startSyncJob(const SyncJobArguments &job);

// How many files the one-way guard lets rclone delete when the destination holds `files`.
qint64 syncMaxDeleteCount(qint64 files, int percent);

} // namespace halvane
