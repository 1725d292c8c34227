#pragma once

#include "browser/file_entry.h"
#include "browser/listing_page_source.h"
#include "core/settings/shared_enums.h"

#include <QList>

#include <functional>
#include <optional>

namespace halvane {

struct StorageProfile;

// What the rule needs to know of the current profile; absent when no profile is current.
struct EntryActionProfileTraits
{
    bool hosted = false;
    bool rclone = false;
    bool hasEncryptionKey = false;
    bool v2CipherEnabled = false;
};

EntryActionProfileTraits entryActionProfileTraits(const StorageProfile &profile);

// The values one action sheet works out when it opens; later selection changes don't reach it.
struct EntryActionSheetValues
{
    int entryCount = 0;
    bool hasFolder = false;
    bool allAudio = false;
    bool firstIsFile = false;
    bool firstPreviewable = false;
    bool unversioned = false;
    // No way to make copies available offline from this menu here.
    bool offline = false;
    bool hidePreviewActions = false;
    // Only consulted for an rclone profile; false when the remote says it has no public links.
    bool rcloneShareFlag = true;
    ListingKind pageKind = ListingKind::root;
    std::optional<EntryActionProfileTraits> profile;
};

// Whether an action's item may show for more than one entry.
bool entryActionForSeveral(DriveContextAction action);

// The enable rule of the entry action sheet.
bool entryActionAllowed(DriveContextAction action, const EntryActionSheetValues &values);

// The page's allowed actions, in its order, that pass the rule.
QList<DriveContextAction> allowedEntryActions(
    const QList<DriveContextAction> &pageActions, const EntryActionSheetValues &values);

// Builds the sheet values from the entries, the profile and the page. `previewable` says whether an
// entry is one the preview screens show.
EntryActionSheetValues entryActionSheetValues(const FileEntryList &entries, const StorageProfile *profile,
    ListingKind pageKind, bool hidePreviewActions, bool rcloneShareFlag,
    const std::function<bool(const FileEntry &)> &previewable);

// The version sheet's rule for its first version.
struct VersionActionValues
{
    bool isDeleteMarker = false;
    bool isLatest = false;
    bool previewable = false;
    bool entryTypeIsFile = false;
    bool hidePreviewActions = false;
};

bool versionActionAllowed(VersionContextAction action, const VersionActionValues &values);
QList<VersionContextAction> allowedVersionActions(const VersionActionValues &values);

} // namespace halvane
