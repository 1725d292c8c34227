#pragma once

#include "core/util/clock.h"
#include "core/settings/shared_enums.h"
#include "profiles/storage_profile.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace halvane {

class AppSettings;

// What a mount started from a screen tells the user; a mount started without one (at start-up)
// reports only to the log.
struct MountNotices
{
    std::function<void(const QString &)> showToast;
    std::function<void(const QString &)> showErrorToast;
    std::function<void(const QString &)> showWarningToast;
};

// The folder below which mounts appear: "Halvane" in the home folder unless set otherwise.
QString mountBaseFolder();
void setMountBaseFolder(const QString &folder);

// The folder a profile's drive appears in: the base folder and the profile's volume name.
QString mountFolderForProfile(const StorageProfile &profile);

// The rclone root a profile's mount is made of, from the names alone (nothing is created).
QString rcloneRootForProfileMount(const StorageProfile &profile);

// Why FUSE mounts cannot work here (no /dev/fuse, no fusermount3), as the text shown to the user,
// or nothing when they can.
std::optional<QString> fuseUnavailableReason();

// Mounts the profile as a folder: checks FUSE, makes the profile's remotes when needed, asks the
// daemon to mount on a worker, and reports "Drive mounted" or "Mount failed: ...". The future
// gives whether the drive was mounted; failures are reported, not raised.
QFuture<bool> mountProfileDrive(const StorageProfile &profile, VFSCacheMode cacheMode, bool networkMode,
    const std::optional<MountNotices> &notices = std::nullopt);

// The mount action of the tray and the settings: the toast "Mounting...", then the current
// profile mounted with the cache mode and network setting of the settings.
QFuture<bool> startDriveMount(const AppSettings &settings, const std::optional<MountNotices> &notices);

// Unmounts the profile's folder once its write cache has uploaded everything (without a limit:
// unmounting earlier loses the files just written). The future fails with the daemon's error.
QFuture<void> unmountProfileDrive(const StorageProfile &profile);
// The same for the current profile.
QFuture<void> unmountCurrentDrive();

// Whether a drive mounted by this run is still mounted (quit stops only what it started).
bool driveMountedByThisRun();

// Clears the mounts' cached directory listings, on the calling worker.
void forgetMountDirectoryCache();

// The unmount at quit: completes when `unmount` has ended or after 2 seconds, whichever comes
// first, so that a daemon that does not answer never holds up quitting. A failure within the 2
// seconds is logged with "Failed to stop mount: ". Call on a thread with an event loop.
inline constexpr std::chrono::milliseconds kStopMountLimit { 2000 };
QFuture<void> stopDriveMount(std::function<QFuture<void>()> unmount = unmountCurrentDrive,
    Clock &clock = systemClock(), QObject *context = nullptr);

} // namespace halvane
