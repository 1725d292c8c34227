/*
 * Changes or clears a profile's encryption password by building an updated copy and handing it to
 * the controller to save and select. It also tells whether separately stored keys differ from
 * those the password yields.
 */
#include "profiles/apply_encryption_password.h"

#include "crypto/encryption_config.h"
#include "profiles/profile_controller.h"

#include <memory>

namespace halvane {

QFuture<StorageProfile> applyEncryptionPassword(
    ProfileController &controller, const StorageProfile &profile, const std::optional<QString> &password)
{
    const MergeOptions options { .dedupeWithoutKey = true, .requireStoredList = true };
    const auto store = [&controller, options](const StorageProfile &updated) {
        return controller.saveAndSelectProfile(updated, options).then([updated] { return updated; });
    };
    if (!password) {
        const StorageProfile cleared
            = profile.copyWith(ProfileChanges()
                                   .set(&StorageProfile::encryptionKey, std::nullopt)
                                   .set(&StorageProfile::rcloneDerivedKey, std::nullopt));
        return store(cleared);
    }
    // Both continuations run in the controller's thread, the second after the first has built the
    // copy. Since store returns a future itself, unwrap flattens the nested result and passes
    // errors on.
    return encryptionPasswordFields(*password)
        .then(&controller,
            [profile](const EncryptionPasswordFields &fields) {
                return profile.copyWith(ProfileChanges()
                                            .set(&StorageProfile::encryptionKey, fields.encryptionKey)
                                            .set(&StorageProfile::rcloneDerivedKey, fields.rcloneDerivedKey));
            })
        .then(&controller, store)
        .unwrap();
}

bool storedKeysOverridePassword(const StorageProfile &profile)
{
    if (!profile.encryptionKey)
        return false;
    const std::optional<QByteArray> material = profile.rcloneDerivedKey;
    // The derived material is read as 32 bytes of data key, 32 of name key and 16 of tweak. An
    // absent stored key never differs; a present one differs if the material is missing or too
    // short, so a stored tweak needs at least 80 bytes.
    const auto differs = [&material](const std::optional<QByteArray> &stored, int offset, int size) {
        if (!stored)
            return false;
        return !material || material->size() < offset + size || material->mid(offset, size) != *stored;
    };
    return differs(profile.rcloneDataKey, 0, 32) || differs(profile.rcloneNameKey, 32, 32)
        || differs(profile.rcloneNameTweak, 64, 16);
}

} // namespace halvane
