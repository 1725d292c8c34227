#pragma once

#include "profiles/storage_profile.h"

#include <QFuture>
#include <QString>

#include <optional>

namespace halvane {

class ProfileStore;

// The configuration file the daemon reads; a rename edits it directly.
QString rcloneConfigFilePath();

// Why a text cannot be an rclone remote name, or nothing when it can be one.
std::optional<QString> rcloneRemoteNameProblem(const QString &name);

// Renames the section "[oldName]" of the configuration file to "[newName]"; gives the text to
// show when it cannot. The new name is checked against rclone's rules and against the sections
// already there before the file is touched; only a header line counts as the section (a value
// that happens to read "[oldName]" stays). The file is locked while it is read, and the new text
// replaces it in one step (written beside it, then renamed over it, 0600), so that an
// interruption leaves the old file whole.
std::optional<QString> renameRemoteInConfigFile(
    const QString &path, const QString &oldName, const QString &newName);

// The stored list after a rename: the profile with the new remote name replaces the profiles of
// the old one (kept as the selected profile when the old one was). Throws what the store throws;
// with no list stored (requireStoredList) nothing changes. Gives the renamed profile.
StorageProfile renameStoredRcloneProfile(const ProfileStore &store, const StorageProfile &profile,
    const QString &oldName, const QString &newName, bool isCurrent);

// Both steps of the rename dialog's "Save" on a worker: the file, then the stored profiles. The
// future gives the text of the failure to show, or nothing after a rename. The caller makes the
// renamed profile current when it was, and shows renameNotice().
struct RcloneRemoteRenameResult
{
    std::optional<QString> failure;
    std::optional<StorageProfile> renamed;
};
QFuture<RcloneRemoteRenameResult> renameRcloneRemote(
    const StorageProfile &profile, const QString &newName, bool isCurrent);

// The warning shown after a successful rename.
QString renameNotice();

} // namespace halvane
