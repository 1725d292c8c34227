#include "profiles/profile_encryption.h"

namespace halvane {

std::optional<EncryptionConfig> encryptionConfigOf(const StorageProfile &profile)
{
    if (!profile.encryptionKey)
        return std::nullopt;
    EncryptionConfig config;
    config.masterEncryptionKey = *profile.encryptionKey;
    config.filepathEncryptionEnabled = profile.filepathEncryptionEnabled.value_or(false);
    config.v2CipherEnabled = profile.v2CipherEnabled.value_or(false);
    config.rcloneDerivedKey = profile.rcloneDerivedKey;
    config.rcloneDataKey = profile.rcloneDataKey;
    config.rcloneNameKey = profile.rcloneNameKey;
    config.rcloneNameTweak = profile.rcloneNameTweak;
    return config;
}

} // namespace halvane
