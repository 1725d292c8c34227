/*
 * Moves sensitive settings from the preferences file to the system's secure store in two stages. A
 * pool thread copies each value and reads it back, returning the copied keys; a continuation on
 * the settings' thread then clears the flags and deletes just those keys from the file.
 */
#include "settings/secure_mode.h"

#include "core/logging/logger.h"
#include "core/settings/app_settings.h"
#include "core/settings/preferences_store.h"
#include "core/settings/secure_backend.h"
#include "core/settings/secure_settings_store.h"
#include "core/settings/secure_storage_error.h"
#include "profiles/secrets/secure_storage_migration.h"

#include <QtConcurrent>

namespace halvane {


namespace {

// The keys copied, or none when the store or a copy failed.
std::optional<QStringList> copySecretsToKeyring()
{
    if (!SecureSettingsStore::secureStorageSelfTest())
        return std::nullopt;
    const auto preferences = sharedPreferences();
    // An empty list counts as success, unlike nullopt: with no preferences there is nothing to
    // copy, yet the flags are still cleared.
    if (!preferences)
        return QStringList();
    const auto backend = secureBackend();
    QStringList copied;
    try {
        for (const QString &key : sensitiveSettingKeys()) {
            const std::optional<QString> value = preferences->getString(key);
            if (!value)
                continue;
            backend->write(key, *value);
            // The later deletion relies on this check: a value that does not read back equal stops
            // the whole move while the file still holds its values.
            if (backend->read(key) != value)
                throw SecureStorageError(QStringLiteral("Read back differs for ") + key);
            copied << key;
        }
    } catch (const std::exception &error) {
        Logger::get(QString::fromLatin1(kInstanceLoggerName))
            .warning(QStringLiteral("Moving secrets to the secure store failed: ")
                + QString::fromUtf8(error.what()));
        return std::nullopt;
    }
    return copied;
}

} // namespace

QFuture<bool> enableSecureMode(AppSettings &settings)
{
    return QtConcurrent::run(&copySecretsToKeyring)
        .then(&settings, [&settings](const std::optional<QStringList> &copied) {
            if (!copied)
                return false;
            settings.setSecureStoragePromptDisplayed(std::nullopt);
            settings.setUseSecureStorage(std::nullopt);
            // The file's copies go last: a stop before this point leaves duplicates, not lost
            // secrets.
            if (const auto preferences = sharedPreferences()) {
                for (const QString &key : *copied)
                    preferences->remove(key);
            }
            return true;
        });
}

} // namespace halvane
