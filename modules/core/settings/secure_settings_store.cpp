/*
 * Reads, writes and deletes sensitive text settings, choosing on each call between the secure
 * backend and the preferences store. The choice and the access both run inside guarded(), so a
 * failure of either store is logged with its key and reaches the caller as SecureStorageError. The
 * installation id builds on the same read and write, while the self-test goes straight to the
 * backend whatever the flag says.
 */
#include "core/settings/secure_settings_store.h"

#include "core/logging/logger.h"
#include "core/settings/preferences_store.h"
#include "core/settings/secure_backend.h"
#include "core/util/text_helpers.h"
#include "core/settings/use_secure_storage_flag.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <mutex>

namespace halvane {

namespace {

Logger &instanceLogger()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

const QString installationIdKey = QStringLiteral("installationId");
const QString selfTestKey = QStringLiteral("halvane_secure_storage_test_write");

bool usesSecureStore()
{
    return useSecureStorageFlag().value_or(true);
}

std::shared_ptr<PreferencesStore> fallbackStore()
{
    auto store = sharedPreferences();
    // A null handle becomes a SecureStorageError, which guarded() logs like a failed access.
    if (!store)
        throw SecureStorageError(QStringLiteral("Preferences store is not open"));
    return store;
}

// Runs one access, logs the key (never the value) on failure and raises the failure again, with
// errors of the fallback store carried as SecureStorageError.
template <typename Access> auto guarded(const char *what, const QString &key, Access access)
{
    try {
        // The inner try is needed because a handler never catches what a sibling handler of the
        // same try throws; nested like this, a translated PreferencesError still reaches the
        // logging below.
        try {
            return access();
        } catch (const PreferencesError &error) {
            throw SecureStorageError(error.message());
        }
    } catch (const SecureStorageError &) {
        instanceLogger().warning(QLatin1String(what) + key);
        throw;
    }
}

} // namespace

std::optional<QString> SecureSettingsStore::readSecureValue(const QString &key) const
{
    return guarded("Failed to read: ", key, [&]() -> std::optional<QString> {
        if (usesSecureStore())
            return secureBackend()->read(key);
        return fallbackStore()->getString(key);
    });
}

void SecureSettingsStore::writeSecureValue(const QString &key, const std::optional<QString> &value) const
{
    guarded("Failed to write: ", key, [&] {
        if (usesSecureStore()) {
            const auto backend = secureBackend();
            // Removal comes first in both cases, so none needs no branch of its own and simply
            // leaves the key absent.
            backend->remove(key);
            if (value)
                backend->write(key, *value);
            return;
        }
        const auto store = fallbackStore();
        if (value)
            store->setString(key, *value);
        else
            store->remove(key);
    });
}

void SecureSettingsStore::deleteSecureValue(const QString &key) const
{
    guarded("Failed to delete: ", key, [&] {
        if (usesSecureStore())
            secureBackend()->remove(key);
        else
            fallbackStore()->remove(key);
    });
}

QString SecureSettingsStore::getOrCreateInstallationId() const
{
    // Two first calls at once must not make two different ids.
    static std::mutex creation;
    // The lock spans both the look-up and the write and, being static, covers all handles in this
    // process. A failed read throws out of here, so an unreadable store does not lead to a new id.
    std::lock_guard lock(creation);
    if (const auto existing = readSecureValue(installationIdKey))
        return *existing;
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    // Four 32-bit words give 16 bytes, which base64 turns into 24 characters, the last two being
    // "=" padding.
    const QByteArray bytes(reinterpret_cast<const char *>(words), sizeof(words));
    const QString id = QString::fromLatin1(bytes.toBase64());
    writeSecureValue(installationIdKey, id);
    return id;
}

bool SecureSettingsStore::secureStorageSelfTest()
{
    const auto backend = secureBackend();
    const QString written = randomAlphanumeric(12);
    try {
        backend->write(selfTestKey, written);
    } catch (const SecureStorageError &error) {
        instanceLogger().severe(QStringLiteral("Secure storage write failed: ") + error.message());
        return false;
    }
    std::optional<QString> read;
    try {
        read = backend->read(selfTestKey);
    } catch (const SecureStorageError &error) {
        instanceLogger().severe(QStringLiteral("Secure storage read failed: ") + error.message());
        return false;
    }
    // An absent key reads as none, which compares unequal to the text and is logged as "null".
    if (read == written)
        return true;
    instanceLogger().severe(QStringLiteral("Secure storage read value, differs. Expected: ") + written
        + QStringLiteral(", Got: ") + read.value_or(QStringLiteral("null")));
    return false;
}

} // namespace halvane
