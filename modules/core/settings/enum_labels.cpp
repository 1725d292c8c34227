/*
 * Fixed tables turn enumeration values into the texts, routes, icon sizes and action lists that
 * the interface works with. The functions keep no state and depend only on their arguments, so
 * they may be called in any order and from any thread. The switches have no default case; the
 * return after each one answers a value that matches no case, such as an integer cast to the
 * enumeration. Texts are plain literals that do not pass through tr(), so they read the same in
 * every language.
 */
#include "core/settings/enum_labels.h"

namespace halvane {

QString syncModeLabel(SyncModeRclone mode)
{
    switch (mode) {
    case SyncModeRclone::copy:
        return QStringLiteral("Copy");
    case SyncModeRclone::sync:
        return QStringLiteral("Sync");
    case SyncModeRclone::move:
        return QStringLiteral("Move");
    case SyncModeRclone::bisync:
        return QStringLiteral("Two-way");
    }
    // An unmatched value gets an empty text instead of a wrong label; callers that display the
    // result then show nothing.
    return {};
}

QString sortColumnLabel(EntrySortColumn column)
{
    switch (column) {
    case EntrySortColumn::name:
        return QStringLiteral("Name");
    case EntrySortColumn::fileSize:
        return QStringLiteral("Size");
    case EntrySortColumn::type:
        return QStringLiteral("Type");
    case EntrySortColumn::updatedAt:
        return QStringLiteral("Last modified");
    }
    return {};
}

QString sortDirectionLabel(EntrySortDirection direction)
{
    // Only asc is tested, so every other value reads as "Descending".
    return direction == EntrySortDirection::asc ? QStringLiteral("Ascending") : QStringLiteral("Descending");
}

QString operationProgressText(EntryOperationKind kind)
{
    switch (kind) {
    case EntryOperationKind::move:
        return QStringLiteral("Moving...");
    case EntryOperationKind::copy:
        return QStringLiteral("Copying...");
    case EntryOperationKind::rename:
        return QStringLiteral("Renaming...");
    // The empty text is the same answer an unmatched value gets, so a caller cannot tell the two
    // apart by the result.
    case EntryOperationKind::sync:
    case EntryOperationKind::upload:
        return {};
    }
    return {};
}

QString operationRefusalText(EntryOperationKind kind)
{
    // The verb is whatever enumToName returns for the kind, so changing those names also changes
    // the sentence the user reads.
    return QStringLiteral("You can't ") + enumToName(kind) + QStringLiteral(" an entry to this location.");
}

int thumbEdge(SvgFileTypeThumbSize size, std::optional<int> explicitSize)
{
    // Tested before the switch and returned as given, zero included: big with an explicit 40 gives
    // 40, while big alone gives 74.
    if (explicitSize)
        return *explicitSize;
    switch (size) {
    case SvgFileTypeThumbSize::tiny:
        return 17;
    case SvgFileTypeThumbSize::small:
        return 26;
    case SvgFileTypeThumbSize::big:
        return 74;
    }
    // An unmatched size is drawn like small, so the result is still a usable edge and not zero.
    return 26;
}

QString driveContextActionLabel(DriveContextAction action, bool entryIsOffline)
{
    switch (action) {
    case DriveContextAction::open:
        return QStringLiteral("Open");
    case DriveContextAction::preview:
        return QStringLiteral("Preview");
    case DriveContextAction::previewAsText:
        return QStringLiteral("Preview as text");
    case DriveContextAction::playMultiple:
        return QStringLiteral("Play");
    case DriveContextAction::shareableLink:
        return QStringLiteral("Share link");
    case DriveContextAction::rename:
        return QStringLiteral("Rename");
    case DriveContextAction::move:
        return QStringLiteral("Move / Copy");
    // The underscore is needed because delete is a C++ keyword.
    case DriveContextAction::delete_:
        return QStringLiteral("Delete");
    case DriveContextAction::restoreVersion:
        return QStringLiteral("Restore");
    case DriveContextAction::deleteForever:
        return QStringLiteral("Delete forever");
    case DriveContextAction::deleteVersionsForever:
        return QStringLiteral("Delete all versions");
    case DriveContextAction::remove:
        return QStringLiteral("Remove");
    case DriveContextAction::download:
        return QStringLiteral("Download");
    case DriveContextAction::downloadZip:
        return QStringLiteral("Download (zip)");
    case DriveContextAction::showVersions:
        return QStringLiteral("Show versions");
    case DriveContextAction::toggleOffline:
        // The one label here that depends on the entry: an offline entry shows its state, any
        // other shows the offer. A caller that leaves out the argument gets "Make available
        // offline".
        return entryIsOffline ? QStringLiteral("Available offline")
                              : QStringLiteral("Make available offline");
    case DriveContextAction::showInfo:
        return QStringLiteral("Properties");
    }
    return {};
}

QList<DriveContextAction> defaultListingActions()
{
    using A = DriveContextAction;
    // The order of this list is what the user sees. The actions restoreVersion, deleteForever,
    // deleteVersionsForever and remove are left out, so a page that needs one of them must name it
    // itself.
    return { A::open, A::preview, A::previewAsText, A::playMultiple, A::shareableLink, A::toggleOffline,
        A::rename, A::move, A::download, A::downloadZip, A::showVersions, A::delete_, A::showInfo };
}

QList<DriveContextAction> trashListingActions()
{
    using A = DriveContextAction;
    // Of these, only showVersions is also in the default list; remove is in neither.
    return { A::restoreVersion, A::deleteForever, A::deleteVersionsForever, A::showVersions };
}

QString versionContextActionLabel(VersionContextAction action)
{
    switch (action) {
    case VersionContextAction::open:
        return QStringLiteral("Open");
    case VersionContextAction::preview:
        return QStringLiteral("Preview");
    case VersionContextAction::previewAsText:
        return QStringLiteral("Preview as text");
    case VersionContextAction::download:
        return QStringLiteral("Download");
    case VersionContextAction::delete_:
        return QStringLiteral("Delete");
    case VersionContextAction::restore:
        return QStringLiteral("Restore");
    }
    return {};
}

QString menuProfileItemLabel(MenuProfileItem item)
{
    switch (item) {
    case MenuProfileItem::sessions:
        return QStringLiteral("Sessions");
    case MenuProfileItem::buckets:
        return QStringLiteral("Buckets");
    case MenuProfileItem::apikeys:
        return QStringLiteral("API keys");
    }
    return {};
}

QString menuProfileItemRoute(MenuProfileItem item)
{
    switch (item) {
    case MenuProfileItem::sessions:
        return QStringLiteral("/sessions");
    case MenuProfileItem::buckets:
        return QStringLiteral("/buckets");
    case MenuProfileItem::apikeys:
        // The route differs from the enumerator's name, so routes cannot be built from names.
        return QStringLiteral("/s3keys");
    }
    return {};
}

QString s3ExternalProfileItemLabel(S3ExternalProfileItem item)
{
    // Two-way choice: any value other than set_custom_name gets the second text.
    return item == S3ExternalProfileItem::set_custom_name ? QStringLiteral("Set custom name")
                                                          : QStringLiteral("Reuse connection details");
}

QString rcloneProfileItemLabel(RcloneProfileItem item)
{
    return item == RcloneProfileItem::rename_config ? QStringLiteral("Rename config")
                                                    : QStringLiteral("Show .ini config");
}

std::optional<QString> notificationActionRoute(NotificationAction action)
{
    switch (action) {
    case NotificationAction::sync:
        return QStringLiteral("/sync");
    case NotificationAction::media_backup:
        return QStringLiteral("/backupController");
    case NotificationAction::transfers:
        return std::nullopt;
    }
    return std::nullopt;
}

bool versionTypeKeeps(VersionType type, bool isLatest, const QString &key)
{
    // This test comes first, so such a key is dropped for either type. With only_latest and
    // isLatest true, "photos/" gives false and "photos/a.jpg" gives true.
    if (key.endsWith(QLatin1Char('/')))
        return false;
    // The two outcomes are exact opposites, so a version whose key passes the test above is kept
    // either by only_latest or by the other choice, not by both.
    return type == VersionType::only_latest ? isLatest : !isLatest;
}

} // namespace halvane
