#pragma once

#include <optional>

namespace halvane {

struct StorageProfile;

// How the shell's screens tell profiles apart: hosted when managedUserId is set, rclone when
// rcloneRemoteName is set, S3 otherwise.
enum class ShellProfileKind { s3, rclone, hosted };

ShellProfileKind shellProfileKind(const StorageProfile &profile);
// Not hosted, and the connection test found versioning off.
bool versioningOff(const StorageProfile &profile);

} // namespace halvane
