/*
 * Wraps the daemon's mount and VFS calls as blocking functions, each sending one request over the
 * given bridge. waitForVfsUploads builds on rcloneVfsPendingUploads, polling it in a loop that
 * sleeps on the calling thread, so it belongs on a worker.
 */
#include "rclone/mounts/mount_operations.h"

#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_error.h"

#include <QThread>

#include <chrono>

namespace halvane {

RcloneRpcResult rcloneMount(RcloneBridge &bridge, const MountRequest &request)
{
    return callRcloneRpc(bridge, QStringLiteral("mount/mount"), rcloneMountArguments(request));
}

RcloneRpcResult rcloneUnmount(RcloneBridge &bridge, const QString &mountPoint)
{
    return callRcloneRpc(bridge, QStringLiteral("mount/unmount"),
        QJsonObject { { QStringLiteral("mountPoint"), mountPoint } });
}

RcloneRpcResult rcloneVfsForget(RcloneBridge &bridge, const std::optional<QString> &fs)
{
    QJsonObject args;
    if (fs)
        args.insert(QStringLiteral("fs"), *fs);
    return callRcloneRpc(bridge, QStringLiteral("vfs/forget"), args);
}

int rcloneVfsPendingUploads(RcloneBridge &bridge, const QString &fs)
{
    const QJsonObject reply = callRcloneRpc(bridge, QStringLiteral("vfs/stats"),
        QJsonObject { { QStringLiteral("fs"),
            fs } }).reply;
    // A missing "diskCache" reads as an empty object and its counters as 0. With 2 uploads queued
    // and 1 in progress the result is 3.
    const QJsonObject cache = reply.value(QStringLiteral("diskCache")).toObject();
    return cache.value(QStringLiteral("uploadsQueued")).toInt()
        + cache.value(QStringLiteral("uploadsInProgress")).toInt();
}

bool waitForVfsUploads(RcloneBridge &bridge, const QString &fs,
    std::optional<std::chrono::milliseconds> limit, std::chrono::milliseconds pollInterval)
{
    // A file closed a moment ago may not be counted yet: the kernel hands its release to rclone
    // asynchronously, so the count must stay at zero for a few polls in a row.
    constexpr int kQuietPolls = 3;
    const auto deadline = limit ? std::optional(std::chrono::steady_clock::now() + *limit) : std::nullopt;
    int quiet = 0;
    for (;;) {
        int pending = 0;
        try {
            pending = rcloneVfsPendingUploads(bridge, fs);
        } catch (const RcloneError &) {
            // Ends the wait at once, without asking for three quiet polls.
            return true;
        }
        // One busy poll starts the count again: 0, 0, 1, 0, 0, 0 ends the wait at the sixth poll.
        quiet = pending == 0 ? quiet + 1 : 0;
        if (quiet >= kQuietPolls)
            return true;
        // Tested after the poll, so even a limit of zero asks once. At the limit a single zero is
        // enough for true.
        if (deadline && std::chrono::steady_clock::now() >= *deadline)
            return pending == 0;
        QThread::msleep(static_cast<unsigned long>(pollInterval.count()));
    }
}

} // namespace halvane
