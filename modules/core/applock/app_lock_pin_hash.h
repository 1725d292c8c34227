#pragma once

#include <QString>

namespace halvane {

// The app-lock PIN is kept only as a salted scrypt hash, so that the preferences-store fallback
// never holds it in the clear. Stored form: "scrypt$N$r$p$digits$salt$hash" (salt and hash in
// unpadded base64url). The digit count is kept so the passcode screen can draw its places.
// Hashing and verifying are slow on purpose: call them off the UI thread.
QString hashAppLockPin(const QString &pin);

bool isHashedAppLockPin(const QString &stored);

// Compares in constant time. A stored value that is not a hash (written before hashing existed)
// is compared as the PIN itself; a malformed hash never matches.
bool verifyAppLockPin(const QString &pin, const QString &stored);

// The number of digit places of the stored PIN; 0 for a malformed hash.
int appLockPinLength(const QString &stored);

} // namespace halvane
