/*
 * Derives where an entry's local copy lives and what its thumbnail is called in the bucket. The
 * entry becomes a file name, the profile becomes a hashed folder name, and joining the two under
 * the thumbnail or file cache folder gives the path. Lookups and writers must pass the same flags
 * and scope, or they compute different paths for the same entry.
 */
#include "media/media_cache.h"

#include "browser/entries/entry_cache_id.h"
#include "browser/entries/entry_paths.h"
#include "browser/entries/entry_types.h"
#include "core/resources/app_directories.h"
#include "profiles/endpoint_parser.h"
#include "profiles/profile_identity.h"
#include "profiles/profile_options.h"

#include <QCryptographicHash>
#include <QDir>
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
    // A thumbnail object keeps its own name whatever isThumbnail says. The array size of ".thumb"
    // is 7 with its terminator, which stands in for the slash, so ".thumb/l_ab.jpg" gives
    // "l_ab.jpg".
    if (isThumbnailKey(entry))
        return entryDecryptedPath(entry).mid(qsizetype(sizeof(kThumbnailFolder)));
    const QString id = entryCacheId(entry, isRclone);
    if (isThumbnail)
        return thumbnailFileName(id);
    // The extension tells the viewers the type; an endless one would only pass the name limit.
    const QString extension = lowerExtension(entryDecryptedPath(entry));
    // An empty or overlong extension leaves the id with a bare dot at the end.
    return id + u'.' + (extension.size() <= 32 ? extension : QString());
}

QString profileCacheScope(const StorageProfile &profile)
{
    // The storage's address (scheme, host and port) and bucket, or the remote or hosted account.
    QString identity = profile.endpoint.toLower() + u'|' + profile.bucketName;
    // The identity is replaced only once the whole new string is built, so an exception leaves the
    // fallback above intact.
    try {
        if (profile.managedUserId || isRcloneProfile(profile)) {
            // The "id|" prefix keeps account and remote identities apart from addresses, which
            // start with a URL scheme.
            identity = QStringLiteral("id|") + profileIdWithoutEncryptionKey(profile);
        } else {
            const StorageProfile parsed = parseEndpointIntoProfile(profile);
            identity = (parsed.useSSL.value_or(true) ? QStringLiteral("https://") : QStringLiteral("http://"))
                + parsed.host.value_or(QString()).toLower() + u':' + QString::number(parsed.port.value_or(0))
                + u'|' + profile.bucketName;
        }
    } catch (const std::exception &) {
        // An endpoint that does not parse: its text and bucket still tell servers apart.
    }
    // Eight bytes of the digest make the 16 hex digits. Any change to the identity text moves the
    // folder, and files cached before are no longer found.
    return QString::fromLatin1(
        QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha256).left(8).toHex());
}

QString cachedFilePath(const FileEntry &entry, bool isRclone, bool isThumbnail, const QString &scope)
{
    const QString base = isThumbnail ? thumbnailCacheFolder() : fileCacheFolder();
    const QString folder = scope.isEmpty() ? base : joinLocalName(base, scope);
    // Made on first use, so that writers find it as they find the cache folder itself.
    QDir().mkpath(folder);
    return joinLocalName(folder, cachedNameForEntry(entry, isRclone, isThumbnail));
}

QString remoteThumbnailKey(const FileEntry &entry, bool isRclone, bool isThumbnail)
{
    // For an entry that is itself a thumbnail, this gives back its own decrypted path when
    // isThumbnail is set.
    return QLatin1String(isThumbnail ? kThumbnailFolder : kFileCacheLabel) + u'/'
        + cachedNameForEntry(entry, isRclone, isThumbnail);
}

std::optional<CachedMediaFile> existingCachedFile(
    const FileEntry &entry, bool isRclone, bool isThumbnail, const QString &scope)
{
    const QString path = cachedFilePath(entry, isRclone, isThumbnail, scope);
    // A folder of that name does not count as a copy. The lookup has already created the scope
    // folder, even on a miss.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return CachedMediaFile { path, std::nullopt };
}

bool canMakeThumbnail(const QString &extension)
{
    const QString lower = extension.toLower();
    // An unknown extension counts as "file" and so gets no thumbnail.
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
    // Decoded on the first call and shared by later ones.
    static const QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNk+A8AAQUBAScY42YAAAAASUVORK5CYII=");
    return png;
}

} // namespace halvane
