/*
 * Carries encryption settings between a profile's optional fields and the config used for
 * encryption, in one direction by reading them and in the other by setting a password on a copy.
 */
#include "profiles/profile_encryption.h"

namespace halvane {

// Key fields are copied as they are, so an unset one stays unset in the config.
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

StorageProfile withEncryptionPassword(const StorageProfile &profile, const QString &password, bool v2)
{
    // Waits for the derivation; if it fails, result() throws before a copy is made.
    const EncryptionPasswordFields fields = encryptionPasswordFields(password).result();
    StorageProfile encrypted = profile;
    encrypted.encryptionKey = fields.encryptionKey;
    encrypted.rcloneDerivedKey = fields.rcloneDerivedKey;
    encrypted.filepathEncryptionEnabled = true;
    encrypted.v2CipherEnabled = v2;
    return encrypted;
}

} // namespace halvane
