#include "backup/folder_photo_library.h"

#include "core/settings/preferences_store.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QStandardPaths>

#include <libexif/exif-data.h>

#include <algorithm>

namespace halvane {

namespace {

const QString kPictureFoldersKey = QStringLiteral("backupPictureFolders");

PhotoAssetType assetTypeOf(const QString &path)
{
    static const QMimeDatabase database;
    const QString mime = database.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
    if (mime.startsWith(QLatin1String("image/")))
        return PhotoAssetType::image;
    if (mime.startsWith(QLatin1String("video/")))
        return PhotoAssetType::video;
    if (mime.startsWith(QLatin1String("audio/")))
        return PhotoAssetType::audio;
    return PhotoAssetType::other;
}

bool isMovFile(const QFileInfo &info)
{
    return info.suffix().compare(QLatin1String("mov"), Qt::CaseInsensitive) == 0;
}

// The assets of one folder (and below it when recursive): images and videos, hidden files and
// links left out, a .MOV beside a same-named image made that image's video part.
QList<PhotoAsset> listFolderAssets(const QString &folder, bool recursive)
{
    QList<QFileInfo> files;
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot,
        recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink() || info.fileName().startsWith(QLatin1Char('.')))
            continue;
        // A hidden folder on the way down hides its files too.
        if (recursive && info.absolutePath().mid(folder.size()).contains(QLatin1String("/.")))
            continue;
        files.append(info);
    }

    QHash<QString, QString> movByStem; // "dir/stem" in lower case -> .MOV path
    for (const QFileInfo &info : files) {
        if (isMovFile(info))
            movByStem.insert((info.absolutePath() + QLatin1Char('/') + info.completeBaseName()).toLower(),
                info.absoluteFilePath());
    }

    QList<PhotoAsset> assets;
    QSet<QString> pairedMovs;
    for (const QFileInfo &info : files) {
        const PhotoAssetType type = assetTypeOf(info.fileName());
        if (type != PhotoAssetType::image && type != PhotoAssetType::video)
            continue;
        PhotoAsset asset;
        asset.filePath = info.absoluteFilePath();
        asset.id = photoLibraryIdForPath(info.canonicalFilePath());
        asset.title = info.fileName();
        asset.type = type;
        asset.modifiedSeconds = info.lastModified().toSecsSinceEpoch();
        if (type == PhotoAssetType::image) {
            const auto mov = movByStem.constFind(
                (info.absolutePath() + QLatin1Char('/') + info.completeBaseName()).toLower());
            if (mov != movByStem.constEnd()) {
                asset.livePhotoVideoPath = *mov;
                pairedMovs.insert(*mov);
            }
        }
        assets.append(asset);
    }
    assets.erase(std::remove_if(assets.begin(), assets.end(),
                     [&pairedMovs](const PhotoAsset &asset) { return pairedMovs.contains(asset.filePath); }),
        assets.end());
    std::stable_sort(assets.begin(), assets.end(), [](const PhotoAsset &a, const PhotoAsset &b) {
        if (a.modifiedSeconds != b.modifiedSeconds)
            return a.modifiedSeconds > b.modifiedSeconds;
        return a.filePath < b.filePath;
    });
    return assets;
}

bool folderHasFiles(const QString &folder)
{
    return !QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty();
}

} // namespace

QString photoPermissionStateName(PhotoPermissionState state)
{
    switch (state) {
    case PhotoPermissionState::notDetermined:
        return QStringLiteral("notDetermined");
    case PhotoPermissionState::restricted:
        return QStringLiteral("restricted");
    case PhotoPermissionState::denied:
        return QStringLiteral("denied");
    case PhotoPermissionState::authorized:
        return QStringLiteral("authorized");
    case PhotoPermissionState::limited:
        return QStringLiteral("limited");
    }
    return QString();
}

QStringList pictureFolders(const PreferencesStore *preferences)
{
    if (preferences) {
        if (const auto stored = preferences->getString(kPictureFoldersKey)) {
            QStringList folders;
            const QJsonArray array = QJsonDocument::fromJson(stored->toUtf8()).array();
            for (const QJsonValue &value : array) {
                if (value.isString() && !value.toString().isEmpty())
                    folders.append(value.toString());
            }
            return folders;
        }
    }
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return pictures.isEmpty() ? QStringList() : QStringList { pictures };
}

void setPictureFolders(PreferencesStore &preferences, const QStringList &folders)
{
    preferences.setString(kPictureFoldersKey,
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(folders)).toJson(QJsonDocument::Compact)));
}

QString photoLibraryIdForPath(const QString &canonicalPath)
{
    const QByteArray digest = QCryptographicHash::hash(canonicalPath.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(
        digest.left(16).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<QDateTime> exifDateTimeOriginal(const QString &filePath)
{
    ExifData *data = exif_data_new_from_file(QFile::encodeName(filePath).constData());
    if (!data)
        return std::nullopt;
    std::optional<QDateTime> result;
    ExifEntry *entry = exif_content_get_entry(data->ifd[EXIF_IFD_EXIF], EXIF_TAG_DATE_TIME_ORIGINAL);
    if (entry) {
        char text[64] = {};
        exif_entry_get_value(entry, text, sizeof text);
        const QDateTime parsed = QDateTime::fromString(
            QString::fromLatin1(text).trimmed(), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
        if (parsed.isValid())
            result = parsed;
    }
    exif_data_unref(data);
    return result;
}

FolderPhotoLibrary::FolderPhotoLibrary(std::function<QStringList()> roots, std::function<void()> openSettings)
    : m_roots(std::move(roots))
    , m_openSettings(std::move(openSettings))
{ }

PhotoPermissionState FolderPhotoLibrary::requestPermission()
{
    const QStringList roots = m_roots();
    int readable = 0;
    for (const QString &root : roots) {
        const QFileInfo info(root);
        if (info.isDir() && info.isReadable() && info.isExecutable())
            ++readable;
    }
    if (readable == 0)
        return PhotoPermissionState::denied;
    return readable == roots.size() ? PhotoPermissionState::authorized : PhotoPermissionState::limited;
}

QList<FolderPhotoLibrary::AlbumFolder> FolderPhotoLibrary::scanAlbums() const
{
    QList<AlbumFolder> folders;
    QSet<QString> seen;
    for (const QString &root : m_roots()) {
        const QFileInfo rootInfo(root);
        if (!rootInfo.isDir() || !rootInfo.isReadable())
            continue;
        const QString rootPath = rootInfo.canonicalFilePath();
        if (rootPath.isEmpty() || seen.contains(rootPath))
            continue;
        seen.insert(rootPath);
        if (folderHasFiles(rootPath)) {
            AlbumFolder folder;
            folder.album = { photoLibraryIdForPath(rootPath), rootInfo.fileName(), false };
            folder.path = rootPath;
            folder.recursive = false;
            folders.append(folder);
        }
        const QFileInfoList children
            = QDir(rootPath).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo &child : children) {
            if (child.isSymLink() || child.fileName().startsWith(QLatin1Char('.')))
                continue;
            const QString path = child.canonicalFilePath();
            if (path.isEmpty() || seen.contains(path))
                continue;
            seen.insert(path);
            AlbumFolder folder;
            folder.album = { photoLibraryIdForPath(path), child.fileName(), false };
            folder.path = path;
            folders.append(folder);
        }
    }
    return folders;
}

QList<PhotoAlbum> FolderPhotoLibrary::albums(bool includeAll, bool onlyAll)
{
    const QList<AlbumFolder> folders = scanAlbums();
    {
        std::lock_guard lock(m_mutex);
        m_knownAlbums.clear();
        for (const AlbumFolder &folder : folders)
            m_knownAlbums.insert(folder.album.id, folder);
    }
    QList<PhotoAlbum> result;
    if (includeAll || onlyAll)
        result.append(PhotoAlbum { QString::fromLatin1(kAllAssetsAlbumId), QStringLiteral("Recents"), true });
    if (onlyAll)
        return result;
    for (const AlbumFolder &folder : folders)
        result.append(folder.album);
    return result;
}

PhotoAlbum FolderPhotoLibrary::album(const QString &albumId)
{
    if (albumId == QLatin1String(kAllAssetsAlbumId))
        return PhotoAlbum { albumId, QStringLiteral("Recents"), true };
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_knownAlbums.constFind(albumId);
        if (it != m_knownAlbums.constEnd() && QFileInfo(it->path).isDir())
            return it->album;
    }
    // Not seen yet (a fresh instance) or moved: look again.
    for (const PhotoAlbum &album : albums(false)) {
        if (album.id == albumId)
            return album;
    }
    throw PhotoAlbumStateError("No album with the id " + albumId.toStdString());
}

QList<PhotoAsset> FolderPhotoLibrary::albumAssets(const PhotoAlbum &album)
{
    QList<AlbumFolder> folders;
    if (album.isAll) {
        // Every root once, whole: the root's own files and all below.
        for (const QString &root : m_roots()) {
            const QString path = QFileInfo(root).canonicalFilePath();
            if (!path.isEmpty())
                folders.append(AlbumFolder { album, path, true });
        }
    } else {
        {
            std::lock_guard lock(m_mutex);
            const auto it = m_knownAlbums.constFind(album.id);
            if (it != m_knownAlbums.constEnd())
                folders.append(*it);
        }
        if (folders.isEmpty()) {
            this->album(album.id);
            std::lock_guard lock(m_mutex);
            folders.append(m_knownAlbums.value(album.id));
        }
    }

    QList<PhotoAsset> assets;
    QSet<QString> ids;
    for (const AlbumFolder &folder : folders) {
        for (const PhotoAsset &asset : listFolderAssets(folder.path, folder.recursive)) {
            if (!ids.contains(asset.id)) {
                ids.insert(asset.id);
                assets.append(asset);
            }
        }
    }
    if (album.isAll) {
        std::stable_sort(assets.begin(), assets.end(),
            [](const PhotoAsset &a, const PhotoAsset &b) { return a.modifiedSeconds > b.modifiedSeconds; });
    }
    return assets;
}

QDateTime FolderPhotoLibrary::creationTime(const PhotoAsset &asset)
{
    const QString key = asset.filePath + QLatin1Char('\n') + QString::number(asset.modifiedSeconds);
    std::optional<QDateTime> exif;
    bool known = false;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_exifTimes.constFind(key);
        if (it != m_exifTimes.constEnd()) {
            exif = *it;
            known = true;
        }
    }
    if (!known) {
        exif = asset.type == PhotoAssetType::image ? exifDateTimeOriginal(asset.filePath) : std::nullopt;
        std::lock_guard lock(m_mutex);
        m_exifTimes.insert(key, exif);
    }
    return exif ? *exif : QFileInfo(asset.filePath).lastModified();
}

QList<PhotoAsset> FolderPhotoLibrary::filtered(
    const QList<PhotoAsset> &assets, const PhotoAssetFilter &filter)
{
    if (!filter.createdFrom && !filter.createdUntil)
        return assets;
    QList<PhotoAsset> result;
    for (const PhotoAsset &asset : assets) {
        const QDateTime created = creationTime(asset);
        if (filter.createdFrom && created < *filter.createdFrom)
            continue;
        if (filter.createdUntil && created > *filter.createdUntil)
            continue;
        result.append(asset);
    }
    return result;
}

int FolderPhotoLibrary::assetCount(const PhotoAlbum &album, const PhotoAssetFilter &filter)
{
    return int(filtered(albumAssets(album), filter).size());
}

QList<PhotoAsset> FolderPhotoLibrary::assets(
    const PhotoAlbum &album, int start, int end, const PhotoAssetFilter &filter)
{
    const QList<PhotoAsset> all = filtered(albumAssets(album), filter);
    start = std::clamp(start, 0, int(all.size()));
    end = std::clamp(end, start, int(all.size()));
    return all.mid(start, end - start);
}

std::optional<QByteArray> FolderPhotoLibrary::thumbnail(const PhotoAsset &asset, QSize size, int quality)
{
    if (asset.type != PhotoAssetType::image)
        return std::nullopt;
    QImageReader reader(asset.filePath);
    reader.setAutoTransform(true);
    const QSize original = reader.size();
    if (original.isValid())
        reader.setScaledSize(original.scaled(size, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", quality))
        return std::nullopt;
    return bytes;
}

void FolderPhotoLibrary::openSystemSettings()
{
    if (m_openSettings)
        m_openSettings();
}

} // namespace halvane
