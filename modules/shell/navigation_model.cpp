/*
 * Derives the drawer entries, the bottom tabs and the selected tab from the current profile and
 * path; it keeps no state, so callers ask again when the profile changes.
 */
#include "shell/navigation_model.h"

#include "profiles/storage_profile.h"
#include "shell/shell_profile_kind.h"

namespace halvane {

QList<DrawerEntry> drawerEntries(const std::optional<StorageProfile> &profile)
{
    using E = DrawerEntry;
    QList<E> entries;
    if (profile)
        entries << E::profileHeader;
    entries << E::accountSettings << E::transfers;
    if (profile && shellProfileKind(*profile) == ShellProfileKind::hosted)
        entries << E::shareLinks;
    // The divider occurs twice in the result, so an entry's value doesn't identify its position.
    entries << E::divider << E::sync << E::photoBackup << E::settings << E::about << E::removeProfile << E::quit << E::divider;
    if (profile)
        entries << E::storageUsage;
    return entries;
}

QString removeProfileLabel(const std::optional<StorageProfile> &profile)
{
    return profile && shellProfileKind(*profile) == ShellProfileKind::hosted
        ? QStringLiteral("Logout")
        : QStringLiteral("Remove credentials");
}

QList<BottomNavTab> bottomNavTabs(const std::optional<StorageProfile> &profile)
{
    QList<BottomNavTab> tabs { { QStringLiteral("Files"), QStringLiteral("/") } };
    // Returns before the other tabs are considered: an rclone profile gets neither Recent nor
    // Trash.
    if (profile && shellProfileKind(*profile) == ShellProfileKind::rclone) {
        tabs.append({ QStringLiteral("Settings"), QStringLiteral("/settings") });
        return tabs;
    }
    tabs.append({ QStringLiteral("Recent"), QStringLiteral("/recent") });
    // Unknown versioning support counts as support; Trash is withheld just when it is known to be
    // false, and a hosted profile skips that test.
    if (profile
        && (shellProfileKind(*profile) == ShellProfileKind::hosted || !profile->supportVersioning
            || *profile->supportVersioning))
        tabs.append({ QStringLiteral("Trash"), QStringLiteral("/trash") });
    return tabs;
}

int currentBottomNavTab(const QList<BottomNavTab> &tabs, const QString &path)
{
    for (int i = 0; i < tabs.size(); ++i) {
        if (tabs[i].route == path)
            return i;
    }
    // Index 0 is Files in the lists made by bottomNavTabs.
    return 0;
}

} // namespace halvane
