#pragma once

#include "crypto/encryption_config.h"
#include "profiles/storage_profile.h"

#include <optional>

namespace halvane {

// The profile's end-to-end settings, none when it has no encryption password. Unset flags count
// as off. The key material, name key and tweak follow from the config (crypto/encryption_config.h):
// the stored fields win, else the password is derived.
std::optional<EncryptionConfig> encryptionConfigOf(const StorageProfile &profile);

// A copy of the profile that encrypts contents (V2 when asked, else V1) and names under the
// password, with the derived key stored. Derives the key: blocks, so never on the UI thread.
StorageProfile withEncryptionPassword(const StorageProfile &profile, const QString &password, bool v2 = false);

} // namespace halvane
