#pragma once

#include "profiles/storage_profile.h"

#include <QFuture>
#include <QString>

#include <optional>

namespace halvane {

class ProfileController;

// Sets the profile's encryption password (encryptionKey and rcloneDerivedKey from it, derived on
// a worker) or, given none, clears both. The stored override keys and both flags stay as they
// are. The copy is stored replacing every entry of the same connection whatever its password
// (the password is part of an S3 profile's identity), made current, and returned. Fails when no
// profile list is stored, for an empty password, and with the store's errors.
QFuture<StorageProfile> applyEncryptionPassword(
    ProfileController &controller, const StorageProfile &profile, const std::optional<QString> &password);

// True when stored override keys (an imported crypt remote's) decide the contents or names
// instead of the shown password: a changed password then does not change what is read.
bool storedKeysOverridePassword(const StorageProfile &profile);

} // namespace halvane
