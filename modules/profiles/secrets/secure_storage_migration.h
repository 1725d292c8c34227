#pragma once

#include <QStringList>

namespace halvane {

class PreferencesStore;
class SecureBackend;

// The keys of the store of sensitive settings, as they are also kept in the preferences file
// while the secure store is unavailable.
QStringList sensitiveSettingKeys();

// Moves the sensitive settings that a start without the secure store left in the preferences
// file into the secure store, once: each is written there first and only then removed from the
// file, so an interruption loses nothing. A profile list in both is merged by profileId (the
// file's entry wins, as the newer); "installationId" keeps the secure store's value; any other
// key takes the file's. Returns the keys moved. When any write fails, the failure is raised and
// the file keeps every value.
QStringList moveFallbackSecretsIntoSecureStore(PreferencesStore &preferences, SecureBackend &secure);

} // namespace halvane
