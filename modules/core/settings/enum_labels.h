#pragma once

#include "core/settings/shared_enums.h"

#include <QList>
#include <QString>

#include <optional>

namespace halvane {

// Texts and fixed sets that go with the shared enumerations.

QString syncModeLabel(SyncModeRclone mode);
QString sortColumnLabel(EntrySortColumn column);
QString sortDirectionLabel(EntrySortDirection direction);

// "Moving...", "Copying...", "Renaming..."; sync and upload show none (empty text).
QString operationProgressText(EntryOperationKind kind);
// "You can't move an entry to this location." and so on.
QString operationRefusalText(EntryOperationKind kind);

// The default edge of a file-type icon in logical pixels; an explicit size wins.
int thumbEdge(SvgFileTypeThumbSize size, std::optional<int> explicitSize = std::nullopt);

// The context-menu label of an entry action; toggleOffline reads by the entry's offline state.
QString driveContextActionLabel(DriveContextAction action, bool entryIsOffline = false);
// The actions a listing page allows unless it says otherwise, in menu order.
QList<DriveContextAction> defaultListingActions();
// The actions of the trash page.
QList<DriveContextAction> trashListingActions();

QString versionContextActionLabel(VersionContextAction action);

QString menuProfileItemLabel(MenuProfileItem item);
// "/sessions", "/buckets", "/s3keys".
QString menuProfileItemRoute(MenuProfileItem item);
QString s3ExternalProfileItemLabel(S3ExternalProfileItem item);
QString rcloneProfileItemLabel(RcloneProfileItem item);

// Where a tapped notification leads: "/sync", "/backupController"; none for transfers, which
// opens the transfers panel instead of a route.
std::optional<QString> notificationActionRoute(NotificationAction action);

// Whether a version listing of the given type keeps a version; keys ending in "/" never stay.
bool versionTypeKeeps(VersionType type, bool isLatest, const QString &key);

} // namespace halvane
