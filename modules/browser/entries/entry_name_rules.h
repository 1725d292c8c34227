#pragma once

#include <QString>

namespace halvane {

// The name typed for a new folder or a rename: white space, then "/", trimmed from both ends.
// Throws StorageOperationError "Name must not be empty" when nothing is left, and refuses a
// name with an inner "/" or a NUL, and "." or "..": such names would reach rclone's local and
// SFTP remotes as paths that leave their folder.
QString checkNewEntryName(const QString &typed);

} // namespace halvane
