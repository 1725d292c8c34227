#include "media/media_cache.h"

#include "browser/entries/entry_cache_id.h"
#include "browser/entries/entry_paths.h"
#include "browser/entries/entry_types.h"
#include "core/resources/app_directories.h"

#include <QFileInfo>

namespace halvane {

QString thumbnailFileName(const QString &cacheId)
{
    return QStringLiteral("l_") + cacheId + QStringLiteral(".jpg");
}

QString entryDecryptedPath(const FileEntry &entry)
{
    return entry.filePath.value_or(entry.id);
}

bool isThumbnailKey(const FileEntry &entry)
{
    return entryDecryptedPath(entry).startsWith(QLatin1String(kThumbnailFolder) + u'/');
}

QString cachedNameForEntry(const FileEntry &entry, bool isRclone, bool isThumbnail)
{
    if (isThumbnailKey(entry))
        return entryDecryptedPath(entry).mid(qsizetype(sizeof(kThumbnailFolder)));
    const QString id = entryCacheId(entry, isRclone);
    if (isThumbnail)
        return thumbnailFileName(id);
    return id + u'.' + lowerExtension(entryDecryptedPath(entry));
}

QString cachedFilePath(const FileEntry &entry, bool isRclone, bool isThumbnail)
{
    const QString folder = isThumbnail ? thumbnailCacheFolder() : fileCacheFolder();
    return joinLocalName(folder, cachedNameForEntry(entry, isRclone, isThumbnail));
}

QString remoteThumbnailKey(const FileEntry &entry, bool isRclone, bool isThumbnail)
{
    return QLatin1String(isThumbnail ? kThumbnailFolder : kFileCacheLabel) + u'/'
        + cachedNameForEntry(entry, isRclone, isThumbnail);
}

std::optional<CachedMediaFile> existingCachedFile(const FileEntry &entry, bool isRclone, bool isThumbnail)
{
    const QString path = cachedFilePath(entry, isRclone, isThumbnail);
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return CachedMediaFile { path, std::nullopt };
}

bool canMakeThumbnail(const QString &extension)
{
    const QString lower = extension.toLower();
    const QString type = entryTypeForExtension(lower).value_or(QStringLiteral("file"));
    if (type == u"pdf")
        return true;
    if (type != u"image")
        return false;
    // No HEIC converter on the desktop.
    return lower != u"svg" && lower != u"heic" && lower != u"heif";
}

QByteArray thumbnailPlaceholderPng()
{
    static const QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNk+A8AAQUBAScY42YAAAAASUVORK5CYII=");
    return png;
}

} // namespace halvane
