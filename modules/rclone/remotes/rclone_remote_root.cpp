/*
 * Adds a colon unless the text already holds one or starts with a slash.
 */
#include "rclone/remotes/rclone_remote_root.h"

namespace halvane {

QString rcloneRemoteRoot(const QString &remote)
{
    if (remote.contains(QLatin1Char(':')) || remote.startsWith(QLatin1Char('/')))
        return remote;
    return remote + QLatin1Char(':');
}

} // namespace halvane
