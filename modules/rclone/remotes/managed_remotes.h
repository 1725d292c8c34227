#pragma once

#include "profiles/storage_profile.h"

#include <QFuture>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace halvane {

class RcloneBridge;

// True when the remote's "x_managed_by", as text and lower-cased, is "halvane".
bool isAppManagedRemote(const QJsonObject &parameters);

// Why rclone cannot serve the profile, or nothing when it can. The rclone we ship has no crypt
// "cipher_version" or "suffix" option, so a view over a V2-encrypted bucket, or over encrypted
// contents under plain names, would misread or miss every object.
std::optional<QString> rcloneUnsupportedReason(const StorageProfile &profile);

// Blocking. The root ("name:") through which rclone reaches the profile. An rclone profile is
// its own remote; for an S3 or hosted profile the storage remote and its "alias" or "crypt" view
// are (re)created first, replacing remotes of the same names. Throws RcloneError for a profile
// that rclone cannot serve (rcloneUnsupportedReason) and for failed calls, ProfileError for a
// profile whose names cannot be formed. A storage remote made before a failure stays.
QString ensureRcloneRemoteForProfile(RcloneBridge &bridge, const StorageProfile &profile);
// Blocking. After a profile's settings changed: remakes its app-made remotes, or, when rclone
// cannot serve the profile any more, deletes its views and gives the reason to show. When the
// remake fails the profile's views are deleted too before the failure is raised, so that no
// mount or sync keeps writing through a view made for the old settings (say, unencrypted).
std::optional<QString> refreshRcloneRemotesForProfile(RcloneBridge &bridge, const StorageProfile &profile);
QFuture<std::optional<QString>> refreshRcloneRemotesForProfileAsync(const StorageProfile &profile);

// Blocking. Deletes every app-made remote; gives how many.
int deleteManagedRcloneRemotes(RcloneBridge &bridge);

// What the connections page's clean-up tells: "No entries to cleanup" or "Cleaned up N entries".
QString managedRemotesCleanupNotice(int deleted);

// The same on an rclone worker.
QFuture<QString> ensureRcloneRemoteForProfileAsync(const StorageProfile &profile);
QFuture<int> deleteManagedRcloneRemotesAsync();

// A profile for every remote of the dump that is not app-made, sorted by remote name.
QList<StorageProfile> profilesFromRcloneDump(const QJsonObject &dump);

// What folder pickers and the side bar offer: the stored profiles without rclone ones, then the
// user's remotes of the dump in dump order, sorted with the current profile first, hosted
// profiles next, and then by name in natural order.
QList<StorageProfile> profilesForPicker(const QList<StorageProfile> &storedProfiles, const QJsonObject &dump,
    const std::optional<StorageProfile> &current);

bool isLocalRemoteProfile(const StorageProfile &profile);

} // namespace halvane
