#include "profiles/secrets/secure_storage_migration.h"

#include "profiles/profile_list.h"

#include "core/logging/logger.h"
#include "core/settings/preferences_store.h"
#include "core/settings/secure_backend.h"
#include "core/settings/secure_storage_error.h"

#include <exception>

namespace halvane {

namespace {

const QString kProfiles = QStringLiteral("profiles");
const QString kInstallationId = QStringLiteral("installationId");

QString mergedValue(const QString &key, const std::optional<QString> &secure, const QString &fallback)
{
    if (!secure)
        return fallback;
    if (key == kInstallationId)
        return *secure;
    if (key != kProfiles)
        return fallback;
    // Profiles added in either place are kept; the same connection in both takes the file's.
    ProfileList merged = profileListFromJsonText(secure->toUtf8());
    for (const StorageProfile &profile : profileListFromJsonText(fallback.toUtf8()).profiles)
        addProfileToList(merged.profiles, profile, false);
    return QString::fromUtf8(profileListToJson(merged));
}

} // namespace

QStringList sensitiveSettingKeys()
{
    return { kProfiles, QStringLiteral("selectedCredentialsId"), QStringLiteral("credentials"), kInstallationId,
        QStringLiteral("appLockEnabled"), QStringLiteral("appLockPin"), QStringLiteral("appLockBiometricEnabled"),
        QStringLiteral("appLockFailedAttempts"),
        QStringLiteral("auth_session_key") };
}

QStringList moveFallbackSecretsIntoSecureStore(PreferencesStore &preferences, SecureBackend &secure)
{
    // Every value is written and read back first; the file gives them up only when all are in.
    QStringList moved;
    for (const QString &key : sensitiveSettingKeys()) {
        const std::optional<QString> fallback = preferences.getString(key);
        if (!fallback)
            continue;
        try {
            const QString value = mergedValue(key, secure.read(key), *fallback);
            // Written over, never removed first: a failed write must not cost the stored value.
            secure.write(key, value);
            if (secure.read(key) != value)
                throw SecureStorageError(QStringLiteral("The secure store did not keep the value"));
        } catch (const std::exception &) {
            Logger::get(QString::fromLatin1(kInstanceLoggerName))
                .warning(QStringLiteral("Failed to move into the secure storage: ") + key);
            throw;
        }
        moved << key;
    }
    for (const QString &key : moved)
        preferences.remove(key);
    if (!moved.isEmpty())
        Logger::get(QString::fromLatin1(kInstanceLoggerName))
            .info(QStringLiteral("Moved %1 settings from the preferences file into the secure storage")
                      .arg(moved.size()));
    return moved;
}

} // namespace halvane
