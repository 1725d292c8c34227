#pragma once

#include <QString>

namespace halvane {

class SecureSettingsStore;

// Wrong passcode entries, kept in the store of sensitive settings so that a restart does not
// give the passcode screen a fresh set of tries. Blocking: call off the UI thread.
inline constexpr char kAppLockFailedAttemptsKey[] = "appLockFailedAttempts";

int readFailedUnlockAttempts(const SecureSettingsStore &store);
// Zero removes the key.
void writeFailedUnlockAttempts(const SecureSettingsStore &store, int attempts);

} // namespace halvane
