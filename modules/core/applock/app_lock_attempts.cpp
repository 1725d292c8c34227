/*
 * Reads and writes the count of wrong passcode entries as decimal text under one key of the secure
 * store.
 */
#include "core/applock/app_lock_attempts.h"

#include "core/settings/secure_settings_store.h"

namespace halvane {

int readFailedUnlockAttempts(const SecureSettingsStore &store)
{
    const auto text = store.readSecureValue(QString::fromLatin1(kAppLockFailedAttemptsKey));
    if (!text)
        return 0;
    bool ok = false;
    const int attempts = text->toInt(&ok);
    // Text such as abc or -2 counts as 0, the same as a missing key.
    return ok && attempts > 0 ? attempts : 0;
}

void writeFailedUnlockAttempts(const SecureSettingsStore &store, int attempts)
{
    const QString key = QString::fromLatin1(kAppLockFailedAttemptsKey);
    if (attempts <= 0)
        store.deleteSecureValue(key);
    else
        store.writeSecureValue(key, QString::number(attempts));
}

} // namespace halvane
