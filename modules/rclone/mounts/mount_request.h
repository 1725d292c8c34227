#pragma once

#include "core/settings/shared_enums.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvane {

// What a mount worker is started with.
struct MountRequest
{
    QString mountSubject; // the rclone root of the profile ("name:")
    QString mountPoint; // the folder the drive appears in
    QString volumeName;
    VFSCacheMode vfsCacheMode = VFSCacheMode::full;
    bool networkMode = false;
    std::optional<bool> useServerTime;

    // "mountSubject", "mountPoint", "volumeName", "vfsCacheMode" (the member's name),
    // "networkMode" and "useServerTime" (left out when absent).
    QJsonObject toJson() const;
    // Throws RcloneError for a missing text or a cache mode that is no member's name.
    static MountRequest fromJson(const QJsonObject &json);
};

// The number rclone takes for a cache mode: its position in off, minimal, writes, full.
int vfsCacheModeNumber(VFSCacheMode mode);

// The arguments of "mount/mount"; "_config" {"UseServerModTime": true} only with server time.
QJsonObject rcloneMountArguments(const MountRequest &request);

} // namespace halvane
