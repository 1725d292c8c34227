#include "settings/profile_option_saver.h"

#include "profiles/profile_controller.h"
#include "profiles/profile_identity.h"

namespace halvane {

ProfileOptionSaver::ProfileOptionSaver(ProfileController &controller, StorageProfile profile)
    : m_controller(controller)
    , m_profile(std::move(profile))
{ }

QFuture<StorageProfile> ProfileOptionSaver::save(const ProfileChanges &changes)
{
    const std::optional<StorageProfile> current = m_controller.state().current();
    // Every change this section made is applied again over the current record: a save that the
    // store has not answered yet is not lost, and fields other sections changed are kept.
    m_history.push_back(changes);
    StorageProfile next
        = current && profileIdWithoutEncryptionKey(*current) == profileIdWithoutEncryptionKey(m_profile)
        ? *current
        : m_profile;
    for (const ProfileChanges &made : m_history)
        next = next.copyWith(made);
    m_profile = next;
    return m_controller.saveProfileOption(next, ProfileChanges());
}

} // namespace halvane
