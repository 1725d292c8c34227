#pragma once

#include "profiles/secrets/secure_storage_migration.h"

#include <QFuture>
#include <QStringList>

namespace halvane {

class AppSettings;

// Leaves the preferences fallback: after the operating system's secure store passes its self
// test, every sensitive value found in the preferences file is written there and read back,
// "useSecureStorage" and the prompt flag are removed, and only then are the values removed from
// the file. Gives false, changing nothing, when the self test or a copy fails. The keyring work
// runs on the thread pool; call it on the settings' thread.
QFuture<bool> enableSecureMode(AppSettings &settings);

} // namespace halvane
