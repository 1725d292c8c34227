#pragma once

#include "rclone/mounts/mount_request.h"
#include "rclone/daemon/rclone_rpc_result.h"

#include <QString>

#include <chrono>
#include <optional>

namespace halvane {

class RcloneBridge;

// Blocking calls; reply errors are raised.
RcloneRpcResult rcloneMount(RcloneBridge &bridge, const MountRequest &request);
RcloneRpcResult rcloneUnmount(RcloneBridge &bridge, const QString &mountPoint);
// Drops the cached directory listings, so that changes made elsewhere show in the mount. With
// several mounts running, `fs` names the one.
RcloneRpcResult rcloneVfsForget(RcloneBridge &bridge, const std::optional<QString> &fs = std::nullopt);

// The uploads of the mount's write cache that are queued or running; 0 when the mount has no
// write cache. Throws RcloneError when rclone has no file system of that name mounted.
int rcloneVfsPendingUploads(RcloneBridge &bridge, const QString &fs);

// Waits until the mount of `fs` has no queued or running uploads: a file written through the
// mount is uploaded a few seconds later, and unmounting before that loses it. Gives false when
// the limit passed first; a mount that rclone does not know counts as drained. The count must
// read zero three polls in a row, as a file closed just now reaches it a moment later.
bool waitForVfsUploads(RcloneBridge &bridge, const QString &fs,
    std::optional<std::chrono::milliseconds> limit = std::nullopt,
    std::chrono::milliseconds pollInterval = std::chrono::milliseconds(250));

} // namespace halvane
