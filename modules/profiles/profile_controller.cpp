/*
 * Keeps the stored profiles and the in-memory ProfileState in step and carries out profile
 * switches. Store work passes through onStore to a single worker thread, and its results reach the
 * state in continuations that are skipped when the store call failed. The option-saving methods
 * build on addProfilesToStore and then refresh the current record if its id still matches. A
 * switch is a Sequence of resets, storing, switch hooks and a final signal, so a failing step
 * keeps the later ones from running.
 */
#include "profiles/profile_controller.h"

#include "core/settings/preferences_store.h"
#include "profiles/profile_identity.h"

#include <QPointer>
#include <QPromise>
#include <QtConcurrent>

#include <memory>

namespace halvane {

namespace {

// Runs asynchronous steps one after another on the context's thread; the first failure fails
// the whole and skips the rest.
class Sequence : public std::enable_shared_from_this<Sequence>
{
public:
    using Step = std::function<QFuture<void>()>;

    // The caller gets only the future; the sequence stays alive through the shared pointer held by
    // the pending continuation. With no steps the future is already finished on return.
    static QFuture<void> run(QObject *context, QList<Step> steps)
    {
        auto sequence = std::make_shared<Sequence>(context, std::move(steps));
        sequence->m_promise.start();
        QFuture<void> future = sequence->m_promise.future();
        sequence->next();
        return future;
    }

    // Public so that std::make_shared can reach it. Start through run(): next() calls
    // shared_from_this(), which throws for an object no shared pointer owns.
    Sequence(QObject *context, QList<Step> steps)
        : m_context(context)
        , m_steps(std::move(steps))
    { }

private:
    void next()
    {
        if (m_index == m_steps.size()) {
            m_promise.finish();
            return;
        }
        QFuture<void> step;
        try {
            // A step may throw before it has a future to return; that counts as a failure just
            // like a failed future.
            step = m_steps[m_index++]();
        } catch (...) {
            fail(std::current_exception());
            return;
        }
        // The continuation takes the future rather than its value, so it also runs when the step
        // failed or was cancelled.
        step.then(m_context, [self = shared_from_this()](QFuture<void> done) {
            try {
                // The step has finished by now, so this does not block; it rethrows a stored
                // exception. It must come before the isCanceled() check, because a failed future
                // also reports itself cancelled and the error would be lost.
                done.waitForFinished();
            } catch (...) {
                self->fail(std::current_exception());
                return;
            }
            if (done.isCanceled()) {
                self->m_promise.future().cancel();
                self->m_promise.finish();
                return;
            }
            self->next();
        });
    }

    // The exception goes in before finish(), since a finished promise takes no more exceptions.
    void fail(std::exception_ptr error)
    {
        m_promise.setException(error);
        m_promise.finish();
    }

    QObject *m_context;
    QList<Step> m_steps;
    qsizetype m_index = 0;
    QPromise<void> m_promise;
};

// Lets a step that does its work at once satisfy the Step signature.
QFuture<void> done()
{
    return QtFuture::makeReadyFuture();
}

} // namespace

ProfileController *ProfileController::s_appController = nullptr;

ProfileController::ProfileController(ProfileState &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
{
    // One thread keeps store calls in the order they were asked, so results reach the state in
    // that order too.
    m_storeThread.setMaxThreadCount(1);
    // Only a controller of the shared state can take this slot, and a later one does not replace
    // the holder.
    if (!s_appController && &state == &ProfileState::instance())
        s_appController = this;
}

ProfileController::~ProfileController()
{
    if (s_appController == this)
        s_appController = nullptr;
    // Store calls already queued run to their end here, so a save asked for just before
    // destruction is still carried out.
    m_storeThread.waitForDone();
}

ProfileController *ProfileController::appController()
{
    return s_appController;
}

// The work gets a copy of the store and no pointer to the controller, so it touches no controller
// member from the worker thread. The return type is deduced, so this definition has to stand above
// its callers.
template <typename Work> auto ProfileController::onStore(Work work)
{
    using Result = std::invoke_result_t<Work, const ProfileStore &>;
    return QtConcurrent::run(
        &m_storeThread, [store = m_store, work = std::move(work)](QPromise<Result> &promise) {
            try {
                // QPromise<void> has no addResult, so the void case must be compiled apart.
                if constexpr (std::is_void_v<Result>)
                    work(store);
                else
                    promise.addResult(work(store));
            } catch (...) {
                promise.setException(std::current_exception());
            }
        });
}

QFuture<void> ProfileController::loadStoredProfiles()
{
    return onStore([](const ProfileStore &store) {
        return store.loadSelection();
    }).then(this, [this](const ProfileStore::Selection &selection) {
        m_state.setProfilesAndCurrent(selection.profiles, selection.current);
    });
}

// The state takes the list the store returns, not the profiles passed in.
QFuture<void> ProfileController::addProfilesToStore(
    const QList<StorageProfile> &profiles, MergeOptions options)
{
    return onStore([profiles, options](const ProfileStore &store) {
        return store.addProfilesToStore(profiles, options);
    }).then(this, [this](const QList<StorageProfile> &list) { m_state.setProfiles(list); });
}

QFuture<void> ProfileController::saveAndSelectProfile(const StorageProfile &profile, MergeOptions options)
{
    return onStore([profile, options](const ProfileStore &store) {
        return store.saveAndSelectProfile(profile, options);
    }).then(this, [this, profile](const QList<StorageProfile> &list) {
        m_state.setProfilesAndCurrent(list, profile);
    });
}

// For an S3 profile the id covers the connection fields and the encryption key, so a record with a
// new password does not match the old one. With a current profile set, profileId may throw
// ProfileError for a record without host or TLS flag.
bool ProfileController::setCurrentProfileIfSameId(const StorageProfile &profile)
{
    const std::optional<StorageProfile> current = m_state.current();
    if (!current || profileId(*current) != profileId(profile))
        return false;
    m_state.setCurrent(profile);
    return true;
}

QFuture<void> ProfileController::storeBackgroundUpdate(const StorageProfile &profile, MergeOptions options)
{
    // Runs where the store's answer reached the state (this thread); no second step bound to the
    // controller, which would find no context when the controller goes with the answer pending.
    QPointer<ProfileController> guard(this);
    return addProfilesToStore({ profile }, options).then([guard, profile] {
        if (guard)
            guard->setCurrentProfileIfSameId(profile);
    });
}

QFuture<void> ProfileController::deleteStoredProfile(const StorageProfile &profile)
{
    const std::optional<StorageProfile> current = m_state.current();
    const bool isCurrent = current && profileId(*current) == profileId(profile);
    return onStore([profile, isCurrent](const ProfileStore &store) {
        return store.deleteStoredProfile(profile, isCurrent);
    }).then(this, [this, isCurrent](const std::optional<QList<StorageProfile>> &list) {
        // Without a list from the store the state keeps its own. If the deleted profile was not
        // current, the selection is read now, not when the call was made, so a change made
        // meanwhile stands.
        m_state.setProfilesAndCurrent(
            list ? *list : m_state.profiles(), isCurrent ? std::nullopt : m_state.current());
    });
}

// kmsEncryption is not part of profileId, so the changed copy still matches the current record.
// The refresh waits for the store, so a failed save leaves the state alone.
QFuture<void> ProfileController::saveProfileKmsAnswer(
    const StorageProfile &profile, std::optional<bool> answer)
{
    const StorageProfile changed
        = profile.copyWith(ProfileChanges().set(&StorageProfile::kmsEncryption, answer));
    return addProfilesToStore({ changed }, { .requireStoredList = true }).then(this, [this, changed] {
        setCurrentProfileIfSameId(changed);
    });
}

// Works like saveProfileKmsAnswer; the storage class is not part of the id either.
QFuture<void> ProfileController::saveProfileStorageClass(
    const StorageProfile &profile, std::optional<QString> storageClass)
{
    const StorageProfile changed
        = profile.copyWith(ProfileChanges().set(&StorageProfile::storageClass, storageClass));
    return addProfilesToStore({ changed }, { .requireStoredList = true }).then(this, [this, changed] {
        setCurrentProfileIfSameId(changed);
    });
}

StorageProfile ProfileController::latestVersionOf(const StorageProfile &profile) const
{
    const std::optional<StorageProfile> current = m_state.current();
    try {
        if (current && profileIdWithoutEncryptionKey(*current) == profileIdWithoutEncryptionKey(profile))
            return *current;
    } catch (const std::exception &) {
        // A record without a parsed endpoint has no digest to compare: it stands for itself.
    }
    return profile;
}

// If the changes touch a field that profileId covers, such as an S3 bucket name, the copy is
// stored but the current record is not replaced, because the ids differ.
QFuture<StorageProfile> ProfileController::saveProfileOption(
    const StorageProfile &profile, const ProfileChanges &changes)
{
    const StorageProfile changed = profile.copyWith(changes);
    return addProfilesToStore({ changed }, { .requireStoredList = true }).then(this, [this, changed] {
        setCurrentProfileIfSameId(changed);
        return changed;
    });
}

void ProfileController::addResetHook(ResetHook hook)
{
    m_resetHooks.append(std::move(hook));
}

void ProfileController::addSwitchHook(SwitchHook hook)
{
    m_switchHooks.append(std::move(hook));
}

// The sequence works on its own copy of the list: a hook added while it runs first takes part in
// the next reset.
QFuture<void> ProfileController::resetStateForProfileSwitch()
{
    return Sequence::run(this, m_resetHooks);
}

QFuture<void> ProfileController::switchProfile(const StorageProfile &profile)
{
    QList<Sequence::Step> steps;
    // Resets come first, so they start while the old profile is still the current one in the
    // state.
    steps.append([this] { return resetStateForProfileSwitch(); });
    steps.append([this, profile] { return saveAndSelectProfile(profile); });
    for (const SwitchHook &hook : std::as_const(m_switchHooks))
        steps.append([hook, profile] { return hook(profile); });
    steps.append([this, profile] {
        // Reached only when every step before it succeeded. If a switch hook fails, the new
        // profile is already stored and selected, but this signal is not sent.
        Q_EMIT profileSwitched(profile);
        return done();
    });
    return Sequence::run(this, std::move(steps));
}

// Reads the app-wide ProfileState, whatever state a particular controller was built on.
std::optional<qint64> lastCacheRefreshTimestamp()
{
    const std::optional<StorageProfile> current = ProfileState::instance().current();
    const std::shared_ptr<PreferencesStore> preferences = sharedPreferences();
    if (!current || !preferences)
        return std::nullopt;
    return preferences->getInt(cacheRefreshTimestampKey(*current));
}

} // namespace halvane
