/*
 * Compares the current profile with the copy kept from the previous change signal, and drops or
 * reloads what was built from the old settings. A new encryption key still counts as the same
 * connection, since identities are compared without it. Caches go first, remotes are remade next
 * and the open listings load last, so a reload does not meet entries under old names.
 */
#include "profile_change_follower.h"

#include "browser/browser_controller.h"
#include "browser/file_index_model.h"
#include "core/logging/logger.h"
#include "profiles/profile_identity.h"
#include "profiles/profile_options.h"
#include "profiles/profile_state.h"
#include "rclone/remotes/managed_remotes.h"

namespace halvane {

namespace {

bool sameConnection(const StorageProfile &a, const StorageProfile &b)
{
    try {
        return profileIdWithoutEncryptionKey(a) == profileIdWithoutEncryptionKey(b);
    } catch (const std::exception &) {
        // A profile whose identity cannot be worked out counts as another connection, so follow()
        // leaves its dependants alone.
        return false;
    }
}

} // namespace

ProfileChangeFollower::ProfileChangeFollower(ProfileState &state, Dependants dependants, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_dependants(std::move(dependants))
    , m_last(state.current())
{
    if (!m_dependants.refreshRemotes)
        m_dependants.refreshRemotes = [](const StorageProfile &profile) {
            refreshRcloneRemotesForProfileAsync(profile).onFailed([](const std::exception &error) {
                Logger::get(QLatin1String(kInstanceLoggerName))
                    .warning(QStringLiteral("Failed to remake the rclone remotes: ")
                        + QString::fromUtf8(error.what()));
                // The recovery handler has to return the future's own result type, so a logged
                // failure ends as an empty optional.
                return std::optional<QString>();
            });
        };
    connect(&m_state, &ProfileState::changed, this, &ProfileChangeFollower::follow);
}

bool ProfileChangeFollower::namesChanged(const StorageProfile &before, const StorageProfile &after)
{
    // An unset flag counts as false: unset to false is no change, unset to true is one.
    return before.encryptionKey != after.encryptionKey || before.rcloneDerivedKey != after.rcloneDerivedKey
        || before.rcloneNameKey != after.rcloneNameKey || before.rcloneNameTweak != after.rcloneNameTweak
        || before.filepathEncryptionEnabled.value_or(false) != after.filepathEncryptionEnabled.value_or(false)
        || before.v2CipherEnabled.value_or(false) != after.v2CipherEnabled.value_or(false);
}

bool ProfileChangeFollower::listingsChanged(const StorageProfile &before, const StorageProfile &after)
{
    return namesChanged(before, after) || before.supportVersioning != after.supportVersioning
        || before.endpoint != after.endpoint || before.region != after.region;
}

void ProfileChangeFollower::follow()
{
    const std::optional<StorageProfile> current = m_state.current();
    // The stored copy is replaced before any early return, so the next signal compares with the
    // newest state. After a time without a profile, the first one only becomes the new baseline.
    const std::optional<StorageProfile> last = std::exchange(m_last, current);
    // A switch to another connection resets its dependants itself.
    if (!current || !last || !sameConnection(*current, *last) || !listingsChanged(*last, *current))
        return;
    if (namesChanged(*last, *current)) {
        if (m_dependants.browser)
            m_dependants.browser->folderCache().clear();
        if (m_dependants.fileIndex)
            (void)m_dependants.fileIndex->dropIndex(*current);
        if (m_dependants.dropThumbnails)
            m_dependants.dropThumbnails();
    }
    if (!isRcloneProfile(*current) && m_dependants.refreshRemotes)
        m_dependants.refreshRemotes(*current);
    if (m_dependants.reloadOpenListings)
        m_dependants.reloadOpenListings();
}

} // namespace halvane
