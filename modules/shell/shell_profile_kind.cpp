/*
 * Sorts a profile into a kind by which of its optional fields is set, and builds the versioning
 * check on that.
 */
#include "shell/shell_profile_kind.h"

#include "profiles/storage_profile.h"

namespace halvane {

ShellProfileKind shellProfileKind(const StorageProfile &profile)
{
    // Tested first, so a profile with both fields set counts as hosted.
    if (profile.managedUserId)
        return ShellProfileKind::hosted;
    if (profile.rcloneRemoteName)
        return ShellProfileKind::rclone;
    return ShellProfileKind::s3;
}

bool versioningOff(const StorageProfile &profile)
{
    // An unset supportVersioning gives false: unknown is not the same as off.
    return shellProfileKind(profile) != ShellProfileKind::hosted && profile.supportVersioning
        && !*profile.supportVersioning;
}

} // namespace halvane
