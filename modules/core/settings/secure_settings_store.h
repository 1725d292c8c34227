#pragma once

#include "core/settings/secure_storage_error.h"

#include <QString>

#include <optional>

namespace halvane {

// Sensitive settings addressed by key: the profile list, the current profile's id, the
// installation id, the hosted session, the app-lock settings. Backed by secureBackend(), or
// by the preferences store when useSecureStorageFlag() is false (which needs the
// preferences store open: openPreferencesWithRecovery()).
//
// Stateless: any number of handles may be made. Every call blocks, may run on any thread
// (keep it off the UI thread), and raises SecureStorageError on failure.
class SecureSettingsStore
{
public:
    std::optional<QString> readSecureValue(const QString &key) const;
    // None removes the key.
    void writeSecureValue(const QString &key, const std::optional<QString> &value) const;
    void deleteSecureValue(const QString &key) const;

    // Standard base64 of 16 random bytes (24 characters), made once and kept under
    // "installationId".
    QString getOrCreateInstallationId() const;

    // Writes and reads back a random text straight in the operating system's secure store
    // (never the fallback). False, after one SEVERE log line, when that store does not work.
    static bool secureStorageSelfTest();
};

} // namespace halvane
