/*
 * Pure decisions about how a listing row looks, computed from the page, the entry and the optional
 * profile with no state kept. The versioned trash test feeds both the directory line and the
 * picture rule, so changing it moves both together. Share pages are recognised through the listing
 * rules.
 */
#include "shell/filebrowser/entry_row_rules.h"

#include "browser/entries/entry_paths.h"
#include "browser/entries/entry_types.h"
#include "shell/filebrowser/listing_rules.h"

namespace halvane {

bool isVersionedTrashPage(const ListingPageSource &page, const std::optional<StorageProfile> &profile)
{
    if (page.kind() != ListingKind::trash || !profile)
        return false;
    return profile->managedUserId.has_value() || profile->supportVersioning.value_or(true);
}

bool showsEntryDirectory(const ListingPageSource &page, const std::optional<StorageProfile> &profile)
{
    return page.kind() == ListingKind::search || page.kind() == ListingKind::recent
        || isVersionedTrashPage(page, profile);
}

QString entryDirectoryText(const FileEntry &entry)
{
    // Trailing slashes go first, so the folder "a/b/" gives "a", its parent, and not "a/b". The
    // "." that stands for no directory becomes empty text.
    QString path = entry.filePath.value_or(entry.id);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QString dir = posixDirname(path);
    return dir == QLatin1String(".") ? QString() : dir;
}

bool entryShowsPicture(const FileEntry &entry, const ListingPageSource &page,
    const std::optional<StorageProfile> &profile, bool showImagesSetting)
{
    if (entry.isFolder() || isVersionedTrashPage(page, profile))
        return false;
    const QString type = entry.type.value_or(QString());
    if (type == QLatin1String("video"))
        return false;
    if (type != QLatin1String("image") && type != QLatin1String("pdf"))
        return false;
    // These photos carry the image type too, so the extension has to be checked before the share
    // page shortcut below accepts them.
    const QString extension = lowerExtension(entry.filePath.value_or(entry.name.value_or(entry.id)));
    if (extension == QLatin1String("heic") || extension == QLatin1String("heif"))
        return false;
    if (isSharePage(page))
        return true;
    return showImagesSetting && (!profile || profile->thumbnailsGenerationEnabled.value_or(true));
}

bool thumbnailUploadAllowed(const StorageProfile &profile, const ListingPageSource &page)
{
    return profile.thumbnailRemoteSave.value_or(true) && !isSharePage(page) && !page.isOffline();
}

} // namespace halvane
