/*
 * Turns an entry into the name and path of its local copy. offlineCopyPath asks entryCacheId for
 * the name, which is taken from the ETag or falls back to entryDigestId, and offlineDir joins that
 * name to the offline folder. No state is kept between calls.
 */
#include "browser/entries/entry_cache_id.h"

#include "browser/entries/entry_paths.h"
#include "core/resources/app_directories.h"
#include "profiles/profile_options.h"
#include "profiles/profile_state.h"

#include <QCryptographicHash>
#include <QDir>

namespace halvane {

bool isCacheSafeEtag(const QString &etag)
{
    if (etag.isEmpty())
        return false;
    for (const QChar c : etag) {
        const char16_t u = c.unicode();
        const bool ok
            = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-';
        if (!ok)
            return false;
    }
    return true;
}

QString entryCacheId(const FileEntry &entry, bool forceDigest)
{
    if (!forceDigest && entry.etag && isCacheSafeEtag(*entry.etag)) {
        // The check let only ASCII through, so size() is also the byte count. 128 characters pass
        // unchanged; 129 become "e" plus 32 hex digits, 33 characters.
        if (entry.etag->size() <= kMaxPlainCacheIdLength)
            return *entry.etag;
        // A server's ETag may be of any length: a name from it must stay within the file-name
        // limit, whatever is added to it.
        return QStringLiteral("e")
            + QString::fromLatin1(
                QCryptographicHash::hash(entry.etag->toUtf8(), QCryptographicHash::Sha256).left(16).toHex());
    }
    return entryDigestId(entry);
}

QString entryDigestId(const FileEntry &entry)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(entry.id.toUtf8());
    // The zero byte keeps key and size apart: key "a1" with size 2 and key "a" with size 12 would
    // otherwise both feed "a12".
    hash.addData(QByteArrayView("\0", 1));
    if (entry.file_size)
        hash.addData(QByteArray::number(*entry.file_size));
    hash.addData(QByteArrayView("\0", 1));
    if (entry.updated_at)
        hash.addData(QByteArray::number(entry.updated_at->toMSecsSinceEpoch()));
    return QString::fromLatin1(hash.result().left(16).toHex());
}

QString offlineDir(const std::optional<QString> &name)
{
    const QString folder = appSupportFolder() + QLatin1Char('/') + QStringLiteral("offline");
    // joinLocalName throws UnsafeLocalNameError for an empty name or one with a separator.
    return name ? joinLocalName(folder, *name) : folder;
}

QString offlineCopyPath(const FileEntry &entry, const StorageProfile &profile)
{
    return offlineDir(entryCacheId(entry, isRcloneProfile(profile)));
}

QString offlineCopyPath(const FileEntry &entry)
{
    return offlineCopyPath(entry, currentProfile());
}

} // namespace halvane
