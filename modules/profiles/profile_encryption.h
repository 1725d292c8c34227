#pragma once

#include "crypto/encryption_config.h"
#include "profiles/storage_profile.h"

#include <optional>

namespace halvane {

// The profile's end-to-end settings, none when it has no encryption password. Unset flags count
// as off. The key material, name key and tweak follow from the config (crypto/encryption_config.h):
// the stored fields win, else the password is derived.
std::optional<EncryptionConfig> encryptionConfigOf(const StorageProfile &profile);

} // namespace halvane
