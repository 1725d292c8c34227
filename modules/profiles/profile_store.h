#pragma once

#include "profiles/secrets/profile_key_store.h"
#include "profiles/storage_profile.h"

#include <QList>

#include <optional>

namespace halvane {

struct MergeOptions
{
    // Match stored profiles by profileIdWithoutEncryptionKey, so that the same connection with
    // another password replaces the old entry.
    bool dedupeWithoutKey = false;
    // Refuse to write when no list is stored: callers that update a known profile pass it, so a
    // store that briefly reports the key as absent cannot make us overwrite the list.
    bool requireStoredList = false;
};

// The stored profile list, read and written whole under "profiles" with the current profile's id
// under "selectedCredentialsId". Every call blocks (keep it off the UI thread). Read, merge and
// write run under one process-wide lock, so overlapping merges cannot drop each other's change.
// Failures: ProfileError for a stored list that does not read, SecureStorageError from the store.
class ProfileStore
{
public:
    struct Selection
    {
        QList<StorageProfile> profiles;
        std::optional<StorageProfile> current;
    };

    // An empty list when nothing is stored.
    QList<StorageProfile> listStoredProfiles() const;
    // The first stored hosted profile, or none.
    std::optional<StorageProfile> findStoredManagedProfile() const;

    // Merges each profile in order (same identity replaced, moved to the end) and writes the
    // list; returns the list as written.
    QList<StorageProfile> addProfilesToStore(
        const QList<StorageProfile> &profiles, MergeOptions options = {}) const;
    // addProfilesToStore with one profile, then removes the legacy key and stores the profile's id
    // as the selected one; returns the list as written.
    QList<StorageProfile> saveAndSelectProfile(
        const StorageProfile &profile, MergeOptions options = {}) const;

    // Removes the selection when asked (the profile is the current one) and every stored profile
    // with the profile's id; returns the list as written, or none when no list is stored.
    std::optional<QList<StorageProfile>> deleteStoredProfile(
        const StorageProfile &profile, bool isCurrent) const;

    // The stored list and the profile named by "selectedCredentialsId". A selected id that
    // matches no stored profile gives no current profile, a warning and a crash-report message.
    Selection loadSelection() const;

    static const QString missingListMessage;

private:
    QList<StorageProfile> readList() const;
    QList<StorageProfile> mergeLocked(const QList<StorageProfile> &profiles, MergeOptions options) const;

    ProfileKeyStore m_keys;
};

} // namespace halvane
