/*
 * Builds the sets of functions through which previews reach a profile's files. Every function
 * captures the profile by value and starts a QtConcurrent task, so it does not depend on the
 * caller's profile staying alive, and an exception thrown in the task reaches the caller through
 * the future. The S3 set works through a ThumbnailStore made afresh in each task. The rclone set
 * goes through one blocking download-to-cache function, which both of its members share.
 */
#include "media/preview_content.h"

#include "browser/entries/entry_types.h"
#include "media/streaming_url.h"
#include "media/thumbnail_maker.h"
#include "media/thumbnail_store.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/operations/rclone_operations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

namespace halvane {

QString decodeLenientUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end count as malformed at once, instead of being
    // held back for a further call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    return decoder.decode(bytes);
}

namespace {

// MatchExtension looks only at the name, so the made-up file "f.txt" need not exist to give
// "text/plain". An unknown extension gives "application/octet-stream".
QByteArray contentTypeForExtension(const QString &extension)
{
    return QMimeDatabase().mimeTypeForFile(QStringLiteral("f.") + extension, QMimeDatabase::MatchExtension).name().toUtf8();
}

} // namespace

PreviewContent previewContentForProfile(const StorageProfile &profile)
{
    PreviewContent content;
    content.loadThumbnail = [profile](const FileEntry &entry, bool isThumbnail) {
        return QtConcurrent::run([profile, entry, isThumbnail] {
            return ThumbnailStore(profile).loadThumbnail(entry, isThumbnail);
        });
    };
    content.downloadForOpening = [profile](const FileEntry &entry, const QString &destination) {
        return QtConcurrent::run([profile, entry, destination] {
            const CachedMediaFile file = ThumbnailStore(profile).fetchToCache(entry, false);
            // When the cache file is itself the destination there is nothing to copy, and removing
            // the destination first would delete the only copy.
            if (file.path && *file.path != destination) {
                QDir().mkpath(QFileInfo(destination).absolutePath());
                // QFile::copy refuses to overwrite, so an older file has to go first.
                QFile::remove(destination);
                if (!QFile::copy(*file.path, destination))
                    throw ThumbnailError(QStringLiteral("Cannot write ") + destination);
            }
            return destination;
        });
    };
    content.loadText = [profile](const FileEntry &entry) {
        return QtConcurrent::run([profile, entry] {
            const CachedMediaFile file = ThumbnailStore(profile).fetchToCache(entry, false);
            QFile in(file.path.value_or(QString()));
            if (!in.open(QIODevice::ReadOnly))
                throw ThumbnailError(QStringLiteral("Cannot read the downloaded file"));
            return decodeLenientUtf8(in.readAll());
        });
    };
    // The batch id is left unnamed because this form does not use it; type is a file extension,
    // turned into a MIME type for the upload.
    content.uploadBytes = [profile](const QString &remotePath, const QByteArray &bytes, const QString &,
                              const QString &type) {
        return QtConcurrent::run([profile, remotePath, bytes, type] {
            ThumbnailStore(profile).uploadObject(remotePath, bytes, contentTypeForExtension(type));
        });
    };
    content.playbackUrl = [profile](const FileEntry &entry) {
        return QtConcurrent::run([profile, entry] {
            ThumbnailStore store(profile);
            return mediaPlaybackUrl(store.profile(), entryTypeOf(entry), store.objectUrl(entry), entry.share_cek);
        });
    };
    return content;
}

CachedMediaFile fetchRcloneFileToCache(const StorageProfile &profile, const FileEntry &entry)
{
    const QString scope = profileCacheScope(profile);
    if (const auto cached = existingCachedFile(entry, true, false, scope))
        return *cached;
    const QString destination = cachedFilePath(entry, true, false, scope);
    QDir().mkpath(QFileInfo(destination).absolutePath());
    // A partial download never takes the cache name: the next request would show it as whole.
    const QString partial = destination
        + QStringLiteral(".part-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    QString source = entry.filePath.value_or(entry.id);
    // Strips every trailing slash, so "a/b//" is requested as "a/b".
    while (source.endsWith(QLatin1Char('/')))
        source.chop(1);
    try {
        rcloneCopyRemoteFileToLocal(getRcloneBridge(), profile.rcloneRemoteName.value_or(QString()), source,
            partial, QStringLiteral("preview-") + QFileInfo(destination).fileName());
    } catch (...) {
        // Removes what was written so far, then rethrows so that the future carries the original
        // error.
        QFile::remove(partial);
        throw;
    }
    // QFile::rename does not replace an existing file, and another worker may have finished the
    // same entry since the cache check above.
    QFile::remove(destination);
    if (!QFile::rename(partial, destination)) {
        QFile::remove(partial);
        throw ThumbnailError(QStringLiteral("Cannot write ") + destination);
    }
    // Only the path is filled in here: loadThumbnail below reads the bytes itself, and playbackUrl
    // needs just the path.
    return CachedMediaFile { destination, std::nullopt };
}

PreviewContent previewContentForRcloneProfile(const StorageProfile &profile)
{
    PreviewContent content;
    // The thumbnail flag is ignored: both kinds of request get the whole file.
    content.loadThumbnail = [profile](const FileEntry &entry, bool) {
        return QtConcurrent::run([profile, entry] {
            CachedMediaFile file = fetchRcloneFileToCache(profile, entry);
            QFile in(file.path.value_or(QString()));
            if (!in.open(QIODevice::ReadOnly))
                throw ThumbnailError(QStringLiteral("Cannot read the downloaded file"));
            file.bytes = in.readAll();
            return file;
        });
    };
    content.playbackUrl = [profile](const FileEntry &entry) {
        return QtConcurrent::run(
            [profile, entry] { return fetchRcloneFileToCache(profile, entry).path.value_or(QString()); });
    };
    return content;
}

} // namespace halvane
