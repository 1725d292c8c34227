/*
 * Moves thumbnails and whole files between an S3 bucket and the local cache, and makes a thumbnail
 * when the bucket has none. requestThumbnail is the main path: a given local file goes straight to
 * generation, otherwise the cache is tried, then fetchToCache, and a missing object leads to
 * generateAndCacheThumbnail. Downloads stream through CacheFileWriter, which decrypts them on the
 * way to disk, so cache files hold plain contents while uploadObject encrypts what it sends. The
 * methods are const and read just the profile, the rclone flag and the cache scope set by the
 * constructor.
 */
#include "media/thumbnail_store.h"

#include "browser/entries/entry_names.h"
#include "browser/entries/entry_paths.h"
#include "browser/entries/entry_types.h"
#include "core/logging/logger.h"
#include "core/network/client_identity.h"
#include "core/network/http_client.h"
#include "crypto/content_decryptor.h"
#include "crypto/content_encryptor.h"
#include "media/streaming_url.h"
#include "media/thumbnail_maker.h"
#include "profiles/endpoint_parser.h"
#include "profiles/profile_encryption.h"
#include "profiles/profile_options.h"
#include "s3/replies/s3_errors.h"
#include "s3/requests/s3_client.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

namespace halvane {

namespace {

Logger &log()
{
    return Logger::get(QLatin1String(kInstanceLoggerName));
}

// No key means that contents pass through unencrypted; callers test the optional instead of asking
// the profile again.
std::optional<QByteArray> dataKeyIfEncrypted(const StorageProfile &profile)
{
    if (!profile.encryptionKey)
        return std::nullopt;
    return profileDataKey(profile);
}

S3Client clientFor(const StorageProfile &profile)
{
    return S3Client::fromProfile(profile);
}

// Decrypts what arrives into a file that appears whole or not at all.
class CacheFileWriter
{
public:
    CacheFileWriter(const QString &path, const StorageProfile &profile, std::optional<QByteArray> shareKey)
        : m_file(path)
        , m_decryptor(dataKeyIfEncrypted(profile), std::move(shareKey))
    {
        // QSaveFile doesn't create missing folders, so the path must exist before open.
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!m_file.open(QIODevice::WriteOnly))
            throw ThumbnailError(QStringLiteral("Cannot write the cache file: ") + m_file.errorString());
    }
    bool write(const char *data, qsizetype size)
    {
        // The buffer is a member so that its storage can be reused from chunk to chunk; it must be
        // emptied first or earlier output would be written twice.
        m_out.clear();
        m_decryptor.push(QByteArrayView(data, size), m_out);
        // The comparison is with the decrypted size, which may differ from the size that came in.
        // False reports a failed or short write to the transfer.
        return m_file.write(m_out) == m_out.size();
    }
    void commit()
    {
        m_out.clear();
        // The decryptor may still hold output, so it is finished before the file is committed. If
        // it throws, commit() is not reached and the previous cache file stays as it was.
        m_decryptor.finish(m_out);
        if (m_file.write(m_out) != m_out.size() || !m_file.commit())
            throw ThumbnailError(QStringLiteral("Cannot write the cache file: ") + m_file.errorString());
    }

private:
    QSaveFile m_file;
    ContentDecryptor m_decryptor;
    QByteArray m_out;
};

} // namespace

bool isMissingObjectFailure(const std::exception &error)
{
    // For an S3ResponseError the status alone decides: a 403 returns false without a look at its
    // text.
    if (const auto *response = dynamic_cast<const S3ResponseError *>(&error))
        return response->status() == 404;
    // Other exceptions are recognised by their exact text, so a change in the wording at the
    // throwing end stops the match. "Exception: Error status code: 404" is what fetchToCache
    // throws for a shared thumbnail URL.
    const QString text = QString::fromUtf8(error.what());
    return text == u"Exception: object not found" || text == u"Exception: Error status code: 404"
        || text == u"Exception: directory not found";
}

ThumbnailStore::ThumbnailStore(const StorageProfile &profile)
    : m_profile(profile.host ? profile : parseEndpointIntoProfile(profile))
    , m_isRclone(isRcloneProfile(profile))
    , m_cacheScope(profileCacheScope(profile))
{ }

void ThumbnailStore::uploadThumbnail(const QString &plainKey, const QByteArray &bytes) const
{
    log().fine(QStringLiteral("Uploading thumbnail: ") + plainKey);
    uploadObject(plainKey, bytes, QByteArrayLiteral("image/jpeg"));
    log().fine(QStringLiteral("Uploaded thumbnail: ") + plainKey);
}

void ThumbnailStore::uploadObject(const QString &plainKey, const QByteArray &bytes, const QByteArray &contentType) const
{
    QByteArray body = bytes;
    if (const auto dataKey = dataKeyIfEncrypted(m_profile)) {
        const auto config = encryptionConfigOf(m_profile);
        // The v2 cipher needs both an encryption config and its flag; without a config the
        // argument is false.
        ContentEncryptor encryptor = ContentEncryptor::create(config && config->v2CipherEnabled, *dataKey);
        // push returns the first part of the ciphertext and finish appends the rest to the same
        // array, so the order matters and the body is complete only after both.
        body = encryptor.push(bytes);
        encryptor.finish(body);
    }
    const HttpHeaders headers {
        qMakePair(QByteArray("x-amz-meta-mtime"), QByteArray::number(QDateTime::currentSecsSinceEpoch())),
        qMakePair(QByteArray("content-type"), contentType),
    };
    clientFor(m_profile).putObject(m_profile.bucketName, encryptPathForProfile(plainKey, m_profile), body, headers);
}

bool ThumbnailStore::invalidateThumbnail(const FileEntry &entry) const
{
    const QString local = cachedFilePath(entry, m_isRclone, true, m_cacheScope);
    // The local file decides whether there is anything to do; the bucket is not asked.
    if (!QFileInfo::exists(local))
        return false;
    const QString key = remoteThumbnailKey(entry, m_isRclone, true);
    // The remote delete goes first. If the local file went first and the delete then threw, a
    // second call would find no local file and return false with the object still stored.
    clientFor(m_profile).deleteObject(m_profile.bucketName, encryptPathForProfile(key, m_profile));
    QFile::remove(local);
    log().fine(QStringLiteral("Thumbnail invalidated: ") + key);
    return true;
}

CachedMediaFile ThumbnailStore::fetchToCache(const FileEntry &entry, bool isThumbnail, const Progress &progress) const
{
    // An SVG has no separate thumbnail here. The flag is changed before the keys and paths are
    // built from it.
    if (lowerExtension(entryDecryptedPath(entry)) == u"svg")
        isThumbnail = false;
    const QString key = remoteThumbnailKey(entry, m_isRclone, isThumbnail);
    const QString destination = cachedFilePath(entry, m_isRclone, isThumbnail, m_cacheScope);
    // True when the object to read is the entry itself: a whole file, or an entry that is already
    // a thumbnail. Then entry.id is used as it stands; otherwise the thumbnail's plain key is
    // encrypted for the profile.
    const bool ownObject = !isThumbnail || isThumbnailKey(entry);
    const QString objectKey = ownObject ? entry.id : encryptPathForProfile(key, m_profile);
    log().fine(QStringLiteral("FETCH. Path: ") + key + QStringLiteral(". Dst: ") + destination
        + QStringLiteral(". effectiveFileEntry: ") + objectKey);
    // Opened before the request, so an unwritable cache fails without network traffic. The share
    // key goes along only when the entry's own object is read.
    CacheFileWriter writer(destination, m_profile, ownObject ? entry.share_cek : std::nullopt);
    qint64 received = 0;
    const auto sink = [&](const char *data, qsizetype size) {
        // Counts bytes as they arrive, before decryption. The total is 0 when the entry has no
        // size.
        received += size;
        if (progress)
            progress(received, entry.file_size.value_or(0));
        return writer.write(data, size);
    };
    if (isThumbnail && !ownObject && entry.thumbUrl) {
        // Shared entries carry their thumbnail's URL.
        HttpRequest request;
        request.url = entry.thumbUrl->toUtf8();
        HttpCallbacks callbacks;
        callbacks.bodySink = sink;
        const HttpResponse response = HttpClient().send(request, callbacks);
        // Must keep this text: isMissingObjectFailure matches it, and requestThumbnail then
        // generates the thumbnail instead of failing.
        if (response.status == 404)
            throw ThumbnailError(QStringLiteral("Exception: Error status code: 404"));
        // Throwing before commit() discards whatever the response body has already put in the
        // writer.
        if (response.status != 200)
            throw ThumbnailError(QStringLiteral("Thumbnail download failed: HTTP status %1").arg(response.status));
    } else {
        // The version id belongs to the entry's own object, so it is left out when a separate
        // thumbnail object is read.
        clientFor(m_profile).getObjectRange(m_profile.bucketName, objectKey, std::nullopt, 0, sink, std::nullopt,
            ownObject ? entry.versionId : std::nullopt);
    }
    writer.commit();
    return CachedMediaFile { destination, std::nullopt };
}

CachedMediaFile ThumbnailStore::loadThumbnail(const FileEntry &entry, bool isThumbnail, const Progress &progress) const
{
    // Repeated from fetchToCache because the cache lookup below needs the corrected flag too.
    if (lowerExtension(entryDecryptedPath(entry)) == u"svg")
        isThumbnail = false;
    if (const auto cached = existingCachedFile(entry, m_isRclone, isThumbnail, m_cacheScope))
        return *cached;
    return fetchToCache(entry, isThumbnail, progress);
}

QString ThumbnailStore::objectUrl(const FileEntry &entry) const
{
    if (entry.fullUrl)
        return *entry.fullUrl;
    return QString::fromUtf8(clientFor(m_profile).presignGetUrl(m_profile.bucketName, entry.id,
        S3Client::kMaxPresignedGetSeconds, {}, entry.versionId));
}

std::optional<CachedMediaFile> ThumbnailStore::generateAndCacheThumbnail(
    const FileEntry &entry, const std::optional<CachedMediaFile> &input, bool upload) const
{
    const QString key = remoteThumbnailKey(entry, m_isRclone, true);
    log().fine(QStringLiteral("Started thumbnail generation: ") + key);
    const QString type = entryTypeOf(entry);
    CachedMediaFile source = input.value_or(CachedMediaFile {});
    QString videoSource;
    // Without an input, a video is read through its URL and not downloaded whole, while images and
    // PDFs go through the whole-file cache. Other types leave both sources empty and
    // makeThumbnailBytes throws.
    if (!input) {
        if (type == u"video")
            videoSource = objectUrl(entry);
        else if (type == u"image" || type == u"pdf")
            source = loadThumbnail(entry, false);
    }
    const QByteArray bytes = makeThumbnailBytes(
        type, entry.displayName(), source, m_profile.encryptionKey.has_value(), videoSource);
    if (bytes.isEmpty())
        return std::nullopt;
    if (upload) {
        // A failed upload must not cost the user the thumbnail, so it is logged and the local
        // write goes on. A failed cache write below does throw.
        try {
            uploadThumbnail(key, bytes);
        } catch (const std::exception &error) {
            log().warning(QStringLiteral("Failed to upload thumbnail. ") + QString::fromUtf8(error.what()));
        }
    }
    const QString path = cachedFilePath(entry, m_isRclone, true, m_cacheScope);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ThumbnailError(QStringLiteral("Cannot write the thumbnail: ") + file.errorString());
    log().fine(QStringLiteral("PUT cache. Path: ") + path + QStringLiteral(". Size: ") + QString::number(bytes.size()));
    // Path and bytes are both set, so a caller can show the result without reading the file back.
    return CachedMediaFile { path, bytes };
}

CachedMediaFile ThumbnailStore::requestThumbnail(
    const FileEntry &entry, const std::optional<QString> &localFilePath, bool upload) const
{
    const auto generate = [&](const std::optional<CachedMediaFile> &input) {
        const auto made = generateAndCacheThumbnail(entry, input, upload);
        if (!made)
            throw ThumbnailError(QStringLiteral("No thumbnail for ") + entry.displayName());
        return *made;
    };
    // A local copy bypasses the cache lookup, so the thumbnail is made anew and replaces the
    // cached one.
    if (localFilePath)
        return generate(CachedMediaFile { *localFilePath, std::nullopt });
    if (const auto cached = existingCachedFile(entry, m_isRclone, true, m_cacheScope))
        return *cached;
    try {
        return fetchToCache(entry, true);
    } catch (const std::exception &error) {
        // Only a missing object leads to generation; network, permission or write errors are
        // logged and passed on, so they don't set off a whole-file download.
        if (isMissingObjectFailure(error))
            return generate(std::nullopt);
        log().warning(QStringLiteral("Thumbnail request failed. ") + QString::fromUtf8(error.what()));
        throw;
    }
}

QFuture<CachedMediaFile> ThumbnailStore::requestThumbnailAsync(const StorageProfile &profile, const FileEntry &entry,
    const std::optional<QString> &localFilePath, bool upload)
{
    // The arguments are captured by value because the job can outlive the caller's. It builds its
    // own store, and an exception thrown inside is carried by the future.
    return QtConcurrent::run([profile, entry, localFilePath, upload] {
        return ThumbnailStore(profile).requestThumbnail(entry, localFilePath, upload);
    });
}

} // namespace halvane
