/*
 * Decides which actions the entry sheet and the version sheet offer. entryActionSheetValues
 * condenses the selection, profile and page into plain values, and entryActionAllowed tests one
 * action against them: first the number of entries, then the action's own rule, then the page's
 * rule. allowedEntryActions runs that test over a page's list. Versions have a smaller rule of
 * their own, on separate values. The rules read nothing but the values passed in, so equal values
 * give equal answers.
 */
#include "browser/entry_action_rules.h"

#include "profiles/storage_profile.h"

namespace halvane {

using A = DriveContextAction;

EntryActionProfileTraits entryActionProfileTraits(const StorageProfile &profile)
{
    EntryActionProfileTraits traits;
    // A field that is set but empty counts as unset. Hosted takes precedence: a profile with both
    // a managed user and a remote name gets hosted true and rclone false, so the two are never
    // both true here.
    traits.hosted = profile.managedUserId.has_value() && !profile.managedUserId->isEmpty();
    traits.rclone
        = !traits.hosted && profile.rcloneRemoteName.has_value() && !profile.rcloneRemoteName->isEmpty();
    traits.hasEncryptionKey = profile.encryptionKey.has_value() && !profile.encryptionKey->isEmpty();
    traits.v2CipherEnabled = profile.v2CipherEnabled.value_or(false);
    return traits;
}

bool entryActionForSeveral(DriveContextAction action)
{
    switch (action) {
    case A::preview:
    case A::previewAsText:
    case A::rename:
    case A::showVersions:
    case A::showInfo:
        return false;
    // An action not listed above is offered for several entries, so a new single-entry action must
    // be added to the cases.
    default:
        return true;
    }
}

namespace {

bool notRclone(const EntryActionSheetValues &v)
{
    // Without a current profile the rclone limits don't apply.
    return !v.profile || !v.profile->rclone;
}

// The rows that apply to one action alone.
bool actionRowHolds(DriveContextAction action, const EntryActionSheetValues &v)
{
    switch (action) {
    case A::preview:
        // The first entry stands for the whole selection, which works because entryActionAllowed
        // has already turned away any count but one.
        return !v.hidePreviewActions && !v.hasFolder && v.firstPreviewable && notRclone(v);
    case A::previewAsText:
        return !v.hidePreviewActions && !v.hasFolder && v.firstIsFile && notRclone(v);
    case A::playMultiple:
        // Two audio files pass without a profile or on one that is neither rclone nor has an
        // encryption key; one audio file, or two with a picture among them, don't.
        return v.entryCount >= 2 && v.allAudio
            && (!v.profile || (!v.profile->rclone && !v.profile->hasEncryptionKey));
    case A::open:
        // Checks the count itself, since entryActionForSeveral doesn't list open.
        return !v.hasFolder && v.entryCount == 1;
    case A::download:
        return !v.hasFolder;
    case A::downloadZip:
        // One folder is enough for a zip; a single file is left to the plain download.
        return v.entryCount >= 2 || v.hasFolder;
    case A::shareableLink:
        if (!v.profile || (!v.profile->hosted && !v.profile->rclone))
            return true;
        // On a hosted profile an encryption key rules links out unless the V2 cipher is enabled.
        if (v.profile->hosted)
            return !v.profile->hasEncryptionKey || v.profile->v2CipherEnabled;
        // Reached for rclone profiles alone. entryActionSheetValues has already cleared the flag
        // for any count but one.
        return v.rcloneShareFlag;
    case A::toggleOffline:
        return v.offline
            && (v.pageKind == ListingKind::root || v.pageKind == ListingKind::folder
                || v.pageKind == ListingKind::offline || v.pageKind == ListingKind::offlineFolder);
    case A::showVersions:
        return !v.hasFolder && notRclone(v);
    case A::restoreVersion:
        return !v.hasFolder;
    case A::showInfo:
        // An rclone profile shows info for a single folder, not for a file.
        return notRclone(v) || (v.entryCount == 1 && v.hasFolder);
    default:
        return true;
    }
}

// The rows that apply to every item of a kind of page.
bool pageRowHolds(DriveContextAction action, const EntryActionSheetValues &v)
{
    switch (v.pageKind) {
    case ListingKind::offline:
    case ListingKind::offlineFolder:
        return action == A::preview || action == A::download || action == A::toggleOffline
            || action == A::open;
    case ListingKind::trash:
        // In the trash of a versioned bucket just these three actions can pass; an unversioned one
        // adds no limit of its own.
        return v.unversioned || action == A::restoreVersion || action == A::deleteVersionsForever
            || action == A::showVersions;
    case ListingKind::sharedLink:
    case ListingKind::sharedLinkFolder:
    case ListingKind::shareId:
    case ListingKind::shareIdFolder:
        return action == A::open || action == A::preview || action == A::download || action == A::downloadZip;
    default:
        // Other kinds of page add no limit, so the action's own rule decides.
        return true;
    }
}

} // namespace

bool entryActionAllowed(DriveContextAction action, const EntryActionSheetValues &values)
{
    if (!entryActionForSeveral(action) && values.entryCount != 1)
        return false;
    // Both rules must hold: downloadZip for two files passes its own rule but fails on an offline
    // page.
    return actionRowHolds(action, values) && pageRowHolds(action, values);
}

QList<DriveContextAction> allowedEntryActions(
    const QList<DriveContextAction> &pageActions, const EntryActionSheetValues &values)
{
    QList<DriveContextAction> kept;
    for (const DriveContextAction action : pageActions) {
        if (entryActionAllowed(action, values))
            kept.append(action);
    }
    return kept;
}

EntryActionSheetValues entryActionSheetValues(const FileEntryList &entries, const StorageProfile *profile,
    ListingKind pageKind, bool hidePreviewActions, bool rcloneShareFlag,
    const std::function<bool(const FileEntry &)> &previewable)
{
    EntryActionSheetValues v;
    v.entryCount = int(entries.size());
    // Starts true for a non-empty list and falls at the first entry that isn't audio; an empty
    // list must not count as all audio.
    v.allAudio = !entries.isEmpty();
    for (const FileEntryPtr &entry : entries) {
        if (entry->type == QLatin1String("folder"))
            v.hasFolder = true;
        if (entry->type != QLatin1String("audio"))
            v.allAudio = false;
    }
    if (!entries.isEmpty()) {
        v.firstIsFile = entries.first()->type == QLatin1String("file");
        // An empty callback counts as "not previewable", and calling it would throw.
        v.firstPreviewable = previewable && previewable(*entries.first());
    }
    if (profile) {
        v.profile = entryActionProfileTraits(*profile);
        // Only a versioning check that failed makes a bucket unversioned; one never tested counts
        // as versioned, as the trash rows and the delete dialog count it.
        v.unversioned = !v.profile->hosted && profile->supportVersioning == false;
    }
    v.hidePreviewActions = hidePreviewActions;
    // An rclone share link is made for exactly one entry.
    v.rcloneShareFlag = rcloneShareFlag && (!v.profile || !v.profile->rclone || entries.size() == 1);
    v.pageKind = pageKind;
    return v;
}

bool versionActionAllowed(VersionContextAction action, const VersionActionValues &v)
{
    using V = VersionContextAction;
    // Comes first because it overrides the rest: a delete marker can be deleted and nothing else,
    // even when it is the latest version.
    if (v.isDeleteMarker && action != V::delete_)
        return false;
    if (v.isLatest && action == V::restore)
        return false;
    if (action == V::preview)
        return !v.hidePreviewActions && v.previewable;
    if (action == V::previewAsText)
        return !v.hidePreviewActions && v.entryTypeIsFile;
    return true;
}

QList<VersionContextAction> allowedVersionActions(const VersionActionValues &values)
{
    using V = VersionContextAction;
    QList<VersionContextAction> kept;
    // The order written here is the order of the result.
    for (const V action : { V::open, V::preview, V::previewAsText, V::download, V::delete_, V::restore }) {
        if (versionActionAllowed(action, values))
            kept.append(action);
    }
    return kept;
}

} // namespace halvane
