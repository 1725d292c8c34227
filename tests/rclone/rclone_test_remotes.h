#pragma once

#include "support/rclone_cli.h"

#include <QString>

namespace halvane::test {

// The command line over the daemon's own configuration file.
RcloneCli daemonCli();

// A remote `name` over a new empty folder (an "alias" remote); gives the folder.
QString makeFolderRemote(const QString &name);
// A "crypt" remote `name` over a new empty folder, made through the bridge with rclone obscuring
// the password; gives the folder.
QString makeCryptRemote(const QString &name, const QString &password);

} // namespace halvane::test
