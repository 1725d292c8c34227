#pragma once

#include "core/settings/shared_enums.h"
#include "rclone/daemon/rclone_rpc_result.h"

#include <QFuture>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvane {

class RcloneBridge;

// A method name and its arguments.
struct RcloneCommand
{
    QString method;
    QJsonObject args;
};

// The tuning of folder jobs and two-way syncs: fixed at build time.
struct RcloneJobTuning
{
    static constexpr int multiThreadStreams = 4;
    static constexpr int transfers = 4;
    static constexpr const char *modifyWindow = "1s";
};

// The method and arguments of a copy, move, rename, upload or sync between remotes. The operation
// kind is the name of an entry operation ("move", "copy", "sync", "rename", "upload"). Throws
// RcloneError for a "sync" of a single file and for an unknown kind.
RcloneCommand rcloneTransferCommand(const QString &srcRemote, const QString &srcPath,
    const QString &dstRemote, const QString &dstPath, const QString &operationKind, bool isDirectory,
    const QString &group, const std::optional<QJsonObject> &filter);

// The same from the enumeration.
inline RcloneCommand rcloneTransferCommand(const QString &srcRemote, const QString &srcPath,
    const QString &dstRemote, const QString &dstPath, EntryOperationKind kind, bool isDirectory,
    const QString &group, const std::optional<QJsonObject> &filter)
{
    return rcloneTransferCommand(
        srcRemote, srcPath, dstRemote, dstPath, enumToName(kind), isDirectory, group, filter);
}

// Blocking: runs the transfer and gives the result with its error, not raised (the caller raises
// it with raiseRcloneRpcError, so that RcloneDeleteSkippedError reaches it by type).
RcloneRpcResult rcloneTransferJob(RcloneBridge &bridge, const QString &srcRemote, const QString &srcPath,
    const QString &dstRemote, const QString &dstPath, const QString &operationKind, bool isDirectory,
    const QString &group, const std::optional<QJsonObject> &filter);

struct RcloneBisyncRequest
{
    QString remote1;
    QString path1;
    QString remote2;
    QString path2;
    std::optional<bool> resync;
    std::optional<bool> resilient;
    std::optional<int> maxDelete;
    // Past rclone's own deletion check (the caller checked the limit).
    bool force = false;
    QString group;
    std::optional<QJsonObject> filter;
};

// The arguments of "sync/bisync".
QJsonObject rcloneBisyncArguments(const RcloneBisyncRequest &request);

// Blocking: the two-way sync; the error is not raised.
RcloneRpcResult rcloneBisync(RcloneBridge &bridge, const RcloneBisyncRequest &request);

// On an rclone worker; the reply error is raised when the future's result is read.
QFuture<RcloneRpcResult> startRcloneTransferJob(const QString &srcRemote, const QString &srcPath,
    const QString &dstRemote, const QString &dstPath, const QString &operationKind, bool isDirectory,
    const QString &group, const std::optional<QJsonObject> &filter);
QFuture<RcloneRpcResult> startRcloneBisync(const RcloneBisyncRequest &request);

} // namespace halvane
