/*
 * Flattens whole folder trees into a list of file entries or into totals of bytes, files and
 * folders. Both jobs choose by profile between one rclone read and paged S3 listings, whose
 * listener gathers results page by page into local variables. The two entry makers give both
 * sources the same shape, so later code can treat their files alike. A listing error leaves as an
 * exception and what was gathered until then is lost.
 */
#include "browser/listings/folder_contents.h"

#include "browser/entries/entry_completion.h"
#include "browser/entries/entry_names.h"
#include "browser/entries/entry_paths.h"
#include "browser/listings/recursive_listings.h"
#include "browser/operations/storage_operations.h"
#include "profiles/profile_options.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/operations/rclone_listing.h"

namespace halvane {

namespace {

// The closing slash keeps "docs" from also matching "docs2/x". An empty key stays empty and so
// covers the whole bucket.
QString folderPrefix(const QString &key)
{
    return key.isEmpty() || key.endsWith(QLatin1Char('/')) ? key : key + QLatin1Char('/');
}

} // namespace

FileEntryPtr fileEntryFromObject(const S3ObjectInfo &object, const QString &decrypted)
{
    FileEntry entry;
    // The key must be set; expandFoldersToFileEntries skips objects without one. The id keeps the
    // key as stored, while name and path come from the decrypted text.
    entry.id = *object.key;
    entry.name = posixBasename(decrypted);
    entry.filePath = decrypted;
    entry.file_size = object.size;
    entry.updated_at = object.lastModified;
    entry.type = QStringLiteral("file");
    // An empty tag leaves the field unset rather than set to an empty text.
    if (!object.eTag.isEmpty())
        entry.etag = object.eTag;
    return makeFileEntry(std::move(entry));
}

FileEntryPtr fileEntryFromRcloneItem(const RcloneListEntry &item)
{
    FileEntry entry;
    entry.id = item.key;
    entry.name = item.name;
    entry.filePath = item.path.isEmpty() ? item.key : item.path;
    entry.file_size = item.size;
    entry.updated_at = item.modified;
    entry.type = QStringLiteral("file");
    return makeFileEntry(std::move(entry));
}

namespace {

QString rclonePathOf(const FileEntry &entry)
{
    // An entry without a path falls back to its id. Closing slashes go, so "a/b/" becomes "a/b".
    QString path = entry.filePath.value_or(entry.id);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

FileEntryList expandFoldersToFileEntries(StorageOperations &operations, const StorageProfile &profile,
    const FileEntryList &entries, const std::optional<QString> &shareId)
{
    FileEntryList out;
    const bool rclone = isRcloneProfile(profile);
    for (const FileEntryPtr &entry : entries) {
        if (!entry->isFolder()) {
            out.append(entry);
            continue;
        }
        if (rclone) {
            // Relies on an rclone profile having its remote name set.
            const RcloneDirectoryListing listing
                = readRcloneDirectory(getRcloneBridge(), false, *profile.rcloneRemoteName, rclonePathOf(*entry), true);
            for (const RcloneListEntry &item : listing.entries)
                out.append(fileEntryFromRcloneItem(item));
            continue;
        }
        const QString prefix = folderPrefix(entry->id);
        // The listener can capture locals by reference because the call returns only when the walk
        // is over.
        listObjectPagesRecursive(operations.clientFor(profile), profile.bucketName, prefix,
            [&](const ObjectListingPage &page) {
                for (const S3ObjectInfo &object : page.objects) {
                    // Folder markers ("a/b/") are folders and make no file.
                    if (!object.key || object.key->endsWith(QLatin1Char('/')))
                        continue;
                    const QString decrypted = decryptPathForProfile(*object.key, profile, shareId);
                    // Tested on the decrypted path, as the stored key may not show the file name.
                    // The slash in each suffix keeps a file such as "x.blank" in the list.
                    if (decrypted.endsWith(QLatin1String("/.blank")) || decrypted.endsWith(QLatin1String("/.empty")))
                        continue;
                    out.append(fileEntryFromObject(object, decrypted));
                }
                // Asks for the next page, so the walk ends only with the listing itself or an
                // error.
                return true;
            },
            shareId);
    }
    return out;
}

StorageUsageStats computeFolderUsageStats(StorageOperations &operations, const StorageProfile &profile, const QString &prefix)
{
    qint64 bytes = 0;
    qint64 files = 0;
    // Serves as a set: a folder met through several files is stored once, and the size of the hash
    // becomes the folder count.
    QHash<QString, bool> folders;
    if (isRcloneProfile(profile)) {
        QString dir = prefix;
        while (dir.endsWith(QLatin1Char('/')))
            dir.chop(1);
        const RcloneDirectoryListing listing = readRcloneDirectory(getRcloneBridge(), false, *profile.rcloneRemoteName, dir, true);
        for (const RcloneListEntry &item : listing.entries) {
            // A file of unknown size adds no bytes but still counts as a file.
            bytes += item.size.value_or(0);
            ++files;
            addParentFolderPaths(item.key, dir, folders);
        }
    } else {
        const QString listed = folderPrefix(prefix);
        // The listed folder without its slash: "docs" is listed as "docs/" and gives the base
        // "docs". An empty prefix has nothing to chop and stays empty.
        const QString base = listed.chopped(listed.isEmpty() ? 0 : 1);
        listObjectPagesRecursive(operations.clientFor(profile), profile.bucketName, listed, [&](const ObjectListingPage &page) {
            for (const S3ObjectInfo &object : page.objects) {
                if (!object.key)
                    continue;
                const QString &key = *object.key;
                // A folder marker ("a/b/") is a folder, not a file, as `rclone size` counts it; the
                // listed folder's own marker is neither.
                if (key.endsWith(QLatin1Char('/'))) {
                    if (key != listed) {
                        // Stored relative to the listed folder: with "docs/" listed, the marker
                        // "docs/a/b/" becomes "a/b". The next line adds the folders between it and
                        // the base, which may have no markers of their own.
                        folders.insert(key.mid(listed.size()).chopped(1), true);
                        addParentFolderPaths(key.chopped(1), base, folders);
                    }
                    continue;
                }
                bytes += object.size.value_or(0);
                ++files;
                addParentFolderPaths(key, base, folders);
            }
            return true;
        });
    }
    StorageUsageStats stats;
    stats.usedBytes = bytes;
    stats.versionsBytes = 0;
    stats.deletedBytes = 0;
    stats.totalBytes = 0;
    stats.fileCount = files;
    stats.folderCount = folders.size();
    stats.versionsCount = 0;
    stats.deletedCount = 0;
    return stats;
}

} // namespace halvane
