#pragma once

#include "profiles/storage_profile.h"

#include <QByteArrayView>
#include <QString>

namespace halvane {

// The parameter that marks the remotes we make, and its value.
inline constexpr char kManagedByKey[] = "x_managed_by";
inline constexpr char kManagedByValue[] = "Halvane";

// The bytes as one big-endian number in base 62 ("0-9a-zA-Z"), each leading zero byte written
// as one leading "0" (the base-x scheme).
QString encodeBase62(QByteArrayView bytes);

// Where rclone may use the text as a remote name unchanged: letters, digits, "_", "-", "." and
// space, not starting with "-" or space and not ending with space.
bool isValidRcloneRemoteName(const QString &name);

// The names of a profile's app-made remotes.
struct ManagedRemoteNames
{
    QString storage; // "halvane_auto_" and the base-62 remote id: the "s3" remote
    QString plainView; // "halvane_" and the display name: the "alias" view
    QString encryptedView; // "halvane_enc_" and the display name: the "crypt" view
};

// Throws ProfileError when the remote id cannot be formed or the display name needs an unset
// e-mail address. Characters that rclone refuses in a remote name become "_", so that a custom
// profile name such as "Photos (old)" still gives a usable view.
ManagedRemoteNames managedRemoteNames(const StorageProfile &profile);

} // namespace halvane
