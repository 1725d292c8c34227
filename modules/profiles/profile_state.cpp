#include "profiles/profile_state.h"

#include "core/network/client_identity.h"
#include "profiles/no_current_profile_error.h"
#include "profiles/profile_options.h"

#include <QCoreApplication>

namespace halvane {

ProfileState::ProfileState(QObject *parent)
    : QObject(parent)
{ }

ProfileState &ProfileState::instance()
{
    static ProfileState *state = [] {
        auto *made = new ProfileState;
        if (QCoreApplication *app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        // The user agent asks whether the current profile is an external one.
        setExternalProfileQuery([made] {
            const std::optional<StorageProfile> current = made->current();
            return current && profileAccountType(*current) != AccountType::managed;
        });
        return made;
    }();
    return *state;
}

QList<StorageProfile> ProfileState::profiles() const
{
    std::lock_guard guard(m_mutex);
    return m_profiles;
}

std::optional<StorageProfile> ProfileState::current() const
{
    std::lock_guard guard(m_mutex);
    return m_current;
}

StorageProfile ProfileState::requireCurrent() const
{
    std::lock_guard guard(m_mutex);
    if (!m_current)
        throw NoCurrentProfileError();
    return *m_current;
}

void ProfileState::setProfiles(const QList<StorageProfile> &profiles)
{
    {
        std::lock_guard guard(m_mutex);
        m_profiles = profiles;
    }
    Q_EMIT changed();
}

void ProfileState::setCurrent(const std::optional<StorageProfile> &profile)
{
    {
        std::lock_guard guard(m_mutex);
        m_current = profile;
    }
    Q_EMIT changed();
}

void ProfileState::setProfilesAndCurrent(
    const QList<StorageProfile> &profiles, const std::optional<StorageProfile> &current)
{
    {
        std::lock_guard guard(m_mutex);
        m_profiles = profiles;
        m_current = current;
    }
    Q_EMIT changed();
}

StorageProfile currentProfile()
{
    return ProfileState::instance().requireCurrent();
}

} // namespace halvane
