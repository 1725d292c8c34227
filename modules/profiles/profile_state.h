#pragma once

#include "profiles/storage_profile.h"

#include <QList>
#include <QObject>

#include <mutex>
#include <optional>

namespace halvane {

// The loaded profile list and the current profile: the process-wide state every feature reads.
// Lives on the UI thread and changes only there (through ProfileController); reads are
// thread-safe copies, so workers may ask for the current profile too.
class ProfileState : public QObject
{
    Q_OBJECT

public:
    explicit ProfileState(QObject *parent = nullptr);

    // The process's instance, made on first use on the application's thread.
    static ProfileState &instance();

    QList<StorageProfile> profiles() const;
    std::optional<StorageProfile> current() const;
    // Throws NoCurrentProfileError when no profile is selected.
    StorageProfile requireCurrent() const;

    void setProfiles(const QList<StorageProfile> &profiles);
    void setCurrent(const std::optional<StorageProfile> &profile);
    // Both at once, with one notification.
    void setProfilesAndCurrent(
        const QList<StorageProfile> &profiles, const std::optional<StorageProfile> &current);

Q_SIGNALS:
    void changed();

private:
    mutable std::mutex m_mutex;
    QList<StorageProfile> m_profiles;
    std::optional<StorageProfile> m_current;
};

// The current profile of the process; throws NoCurrentProfileError when none is selected.
StorageProfile currentProfile();

} // namespace halvane
