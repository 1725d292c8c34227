/*
 * Maps each operation onto one fixed key of the secure settings store, passing the text through
 * without parsing it. A new SecureSettingsStore is made for each call, so this class holds no
 * state between calls.
 */
#include "profiles/secrets/profile_key_store.h"

#include "core/settings/secure_settings_store.h"

namespace halvane {

// These texts name values already stored, so changing one leaves the old value unread.
// sensitiveSettingKeys() repeats them and must stay in step.
const QString ProfileKeyStore::profilesKey = QStringLiteral("profiles");
const QString ProfileKeyStore::selectedIdKey = QStringLiteral("selectedCredentialsId");
const QString ProfileKeyStore::legacyCredentialsKey = QStringLiteral("credentials");

std::optional<QString> ProfileKeyStore::readProfiles() const
{
    return SecureSettingsStore().readSecureValue(profilesKey);
}

void ProfileKeyStore::writeProfiles(const QString &json) const
{
    SecureSettingsStore().writeSecureValue(profilesKey, json);
}

std::optional<QString> ProfileKeyStore::readSelectedId() const
{
    return SecureSettingsStore().readSecureValue(selectedIdKey);
}

void ProfileKeyStore::writeSelectedId(const QString &id) const
{
    SecureSettingsStore().writeSecureValue(selectedIdKey, id);
}

void ProfileKeyStore::deleteSelectedId() const
{
    SecureSettingsStore().deleteSecureValue(selectedIdKey);
}

void ProfileKeyStore::deleteLegacyCredentials() const
{
    SecureSettingsStore().deleteSecureValue(legacyCredentialsKey);
}

} // namespace halvane
