#pragma once

#include "profiles/storage_profile.h"

#include <QFuture>

#include <vector>

namespace halvane {

class ProfileController;

// Stores a change of a section's profile and keeps the stored list and the current profile
// equal. The change applies to the current profile when it is the section's connection, so a
// section never writes back an older copy over what another section stored meanwhile.
class ProfileOptionSaver
{
public:
    ProfileOptionSaver(ProfileController &controller, StorageProfile profile);

    ProfileController &controller() const { return m_controller; }
    const StorageProfile &profile() const { return m_profile; }

    // Gives the stored profile, which becomes this saver's copy.
    QFuture<StorageProfile> save(const ProfileChanges &changes);

private:
    ProfileController &m_controller;
    StorageProfile m_profile;
    std::vector<ProfileChanges> m_history;
};

} // namespace halvane
