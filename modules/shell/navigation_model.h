#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace halvane {

struct StorageProfile;

// The drawer's entries, top to bottom.
enum class DrawerEntry {
    profileHeader,
    accountSettings,
    transfers,
    shareLinks,
    divider,
    sync,
    // The photo backup page: the desktop's way to it besides a backup notification.
    photoBackup,
    settings,
    about,
    removeProfile,
    quit,
    storageUsage,
};

// The entries shown for the current profile (none when no profile is selected).
QList<DrawerEntry> drawerEntries(const std::optional<StorageProfile> &profile);
// "Logout" for a hosted profile, else "Remove credentials".
QString removeProfileLabel(const std::optional<StorageProfile> &profile);

struct BottomNavTab
{
    QString label;
    QString route;
    bool operator==(const BottomNavTab &) const = default;
};

// "Files", then "Settings" for rclone; else "Recent" and, where the trash can work, "Trash".
QList<BottomNavTab> bottomNavTabs(const std::optional<StorageProfile> &profile);
// The tab whose route equals the path; any other path selects "Files" (0).
int currentBottomNavTab(const QList<BottomNavTab> &tabs, const QString &path);

} // namespace halvane
