#pragma once

#include "profiles/profile_state.h"
#include "profiles/profile_store.h"

#include <QFuture>
#include <QObject>
#include <QThreadPool>

#include <functional>

namespace halvane {

// Stores, selects, removes and switches profiles. Store calls run on one worker thread, in the
// order they were asked; their results reach the ProfileState on this object's (the UI) thread.
// Every operation's future fails with the store's error, and leaves the state as it was then.
class ProfileController : public QObject
{
    Q_OBJECT

public:
    // A reset of per-profile state run before a switch (sync watchers, browser caches, share
    // state, transfers, in the order they were added). May finish later; the switch waits.
    using ResetHook = std::function<QFuture<void>()>;
    // A step after the new profile is stored and selected (starting replication, making the
    // hosted profile's rclone remotes), awaited in the order added.
    using SwitchHook = std::function<QFuture<void>(const StorageProfile &profile)>;

    explicit ProfileController(ProfileState &state = ProfileState::instance(), QObject *parent = nullptr);
    ~ProfileController() override;

    ProfileState &state() const { return m_state; }
    // The first living controller of the app-wide state: the one start-up made, whose reset and
    // switch hooks the features added. Screens made without a controller use it.
    static ProfileController *appController();

    // Reads the stored list and the selected profile into the state, once at start-up.
    QFuture<void> loadStoredProfiles();

    QFuture<void> addProfilesToStore(const QList<StorageProfile> &profiles, MergeOptions options = {});
    // Stores the profile, makes it current and notifies once.
    QFuture<void> saveAndSelectProfile(const StorageProfile &profile, MergeOptions options = {});
    // When the current profile has the same profileId, the given record replaces it and listeners
    // are notified; otherwise nothing happens. Returns whether it replaced.
    bool setCurrentProfileIfSameId(const StorageProfile &profile);
    // Stores an update made in the background (usage figures, a refreshed key) and refreshes the
    // current profile when it is still that one: the user's choice of profile meanwhile stands.
    QFuture<void> storeBackgroundUpdate(const StorageProfile &profile, MergeOptions options = {});
    // Drops the profile (and the selection when it is the current one) from the store.
    QFuture<void> deleteStoredProfile(const StorageProfile &profile);

    // Store a copy with one option changed and refresh the current profile when it is that one.
    QFuture<void> saveProfileKmsAnswer(const StorageProfile &profile, std::optional<bool> answer);
    QFuture<void> saveProfileStorageClass(const StorageProfile &profile, std::optional<QString> storageClass);
    // The same for any set of changes; gives the stored copy.
    QFuture<StorageProfile> saveProfileOption(const StorageProfile &profile, const ProfileChanges &changes);
    // The current record when it is the same connection as the profile (whatever its password),
    // else the profile itself: a screen holding a copy saves its changes onto this, so it never
    // undoes what another screen changed meanwhile.
    StorageProfile latestVersionOf(const StorageProfile &profile) const;

    void addResetHook(ResetHook hook);
    void addSwitchHook(SwitchHook hook);
    QFuture<void> resetStateForProfileSwitch();
    // Resets per-profile state, stores and selects the profile (one notification), runs the
    // switch hooks and then emits profileSwitched.
    QFuture<void> switchProfile(const StorageProfile &profile);

Q_SIGNALS:
    // The switch is complete; the shell opens the root listing.
    void profileSwitched(const StorageProfile &profile);

private:
    template <typename Work> auto onStore(Work work);

    static ProfileController *s_appController;
    ProfileState &m_state;
    ProfileStore m_store;
    QThreadPool m_storeThread;
    QList<ResetHook> m_resetHooks;
    QList<SwitchHook> m_switchHooks;
};

// The time of the last file-index rebuild of the current profile, in milliseconds since the
// epoch; none without a current profile, a preferences store or a stored value.
std::optional<qint64> lastCacheRefreshTimestamp();

} // namespace halvane
