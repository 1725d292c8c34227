#include "profiles/profile_store.h"

#include "core/logging/crash_reporter.h"
#include "core/logging/logger.h"
#include "profiles/profile_error.h"
#include "profiles/profile_identity.h"
#include "profiles/profile_list.h"

#include <mutex>

namespace halvane {

namespace {

// One read-change-write of the stored list at a time in this process.
std::recursive_mutex &storeLock()
{
    static std::recursive_mutex lock;
    return lock;
}

} // namespace

const QString ProfileStore::missingListMessage
    = QStringLiteral("Empty profiles, shouldn't happen, concurrency issue? "
                     "https://github.com/frankosterfeld/qtkeychain/issues");

QList<StorageProfile> ProfileStore::readList() const
{
    const std::optional<QString> text = m_keys.readProfiles();
    if (!text)
        return {};
    return profileListFromJsonText(text->toUtf8()).profiles;
}

QList<StorageProfile> ProfileStore::listStoredProfiles() const
{
    std::lock_guard guard(storeLock());
    return readList();
}

std::optional<StorageProfile> ProfileStore::findStoredManagedProfile() const
{
    for (const StorageProfile &profile : listStoredProfiles()) {
        if (profile.managedUserId)
            return profile;
    }
    return std::nullopt;
}

QList<StorageProfile> ProfileStore::mergeLocked(
    const QList<StorageProfile> &profiles, MergeOptions options) const
{
    const std::optional<QString> text = m_keys.readProfiles();
    QList<StorageProfile> list;
    if (!text) {
        if (options.requireStoredList) {
            CrashReporter::reportError(missingListMessage);
            throw ProfileError(missingListMessage);
        }
    } else {
        list = profileListFromJsonText(text->toUtf8()).profiles;
    }
    for (const StorageProfile &profile : profiles)
        addProfileToList(list, profile, options.dedupeWithoutKey);
    m_keys.writeProfiles(QString::fromUtf8(profileListToJson(ProfileList { list })));
    return list;
}

QList<StorageProfile> ProfileStore::addProfilesToStore(
    const QList<StorageProfile> &profiles, MergeOptions options) const
{
    std::lock_guard guard(storeLock());
    return mergeLocked(profiles, options);
}

QList<StorageProfile> ProfileStore::saveAndSelectProfile(
    const StorageProfile &profile, MergeOptions options) const
{
    std::lock_guard guard(storeLock());
    const QList<StorageProfile> list = mergeLocked({ profile }, options);
    m_keys.deleteLegacyCredentials();
    m_keys.writeSelectedId(profileId(profile));
    return list;
}

std::optional<QList<StorageProfile>> ProfileStore::deleteStoredProfile(
    const StorageProfile &profile, bool isCurrent) const
{
    std::lock_guard guard(storeLock());
    if (isCurrent) {
        m_keys.deleteSelectedId();
        m_keys.deleteLegacyCredentials();
    }
    const std::optional<QString> text = m_keys.readProfiles();
    if (!text)
        return std::nullopt;
    QList<StorageProfile> list = profileListFromJsonText(text->toUtf8()).profiles;
    removeProfilesWithSameId(list, profile, false);
    m_keys.writeProfiles(QString::fromUtf8(profileListToJson(ProfileList { list })));
    return list;
}

ProfileStore::Selection ProfileStore::loadSelection() const
{
    std::lock_guard guard(storeLock());
    Selection selection;
    const std::optional<QString> text = m_keys.readProfiles();
    if (text)
        selection.profiles = profileListFromJsonText(text->toUtf8()).profiles;
    const std::optional<QString> selectedId = m_keys.readSelectedId();
    if (selectedId && text) {
        for (const StorageProfile &profile : std::as_const(selection.profiles)) {
            if (profileId(profile) == *selectedId) {
                selection.current = profile;
                break;
            }
        }
        if (!selection.current) {
            const QString message
                = QStringLiteral("Unexpected. Not found current credentials in the storage.");
            CrashReporter::reportMessage(message);
            Logger::get(QLatin1String(kInstanceLoggerName)).warning(message);
        }
    }
    return selection;
}

} // namespace halvane
