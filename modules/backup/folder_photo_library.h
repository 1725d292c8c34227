#pragma once

#include "backup/photo_library.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

namespace halvane {

class PreferencesStore;

// The picture folders the backup reads: the preference "backupPictureFolders" (a JSON list of
// paths), else the desktop's pictures folder.
QStringList pictureFolders(const PreferencesStore *preferences);
void setPictureFolders(PreferencesStore &preferences, const QStringList &folders);

// Stable ids: a hash of the canonical path, so an asset keeps its id across scans and restarts.
QString photoLibraryIdForPath(const QString &canonicalPath);

// The creation time of a picture: its EXIF DateTimeOriginal (local time), else none.
std::optional<QDateTime> exifDateTimeOriginal(const QString &filePath);

// The desktop's photo library: every picture folder is a root; the files directly in a root form
// an album named after it, each folder inside a root an album of everything below it, and
// "isAll" holds every asset. Images and videos are the assets (by the MIME database); an image
// with a same-named .MOV beside it is a live photo, and that .MOV is not an asset of its own.
// Access is the roots' readability. Thread-safe.
class FolderPhotoLibrary : public PhotoLibrary
{
public:
    explicit FolderPhotoLibrary(std::function<QStringList()> roots, std::function<void()> openSettings = {});

    PhotoPermissionState requestPermission() override;
    QList<PhotoAlbum> albums(bool includeAll, bool onlyAll = false) override;
    PhotoAlbum album(const QString &albumId) override;
    int assetCount(const PhotoAlbum &album, const PhotoAssetFilter &filter = {}) override;
    QList<PhotoAsset> assets(
        const PhotoAlbum &album, int start, int end, const PhotoAssetFilter &filter = {}) override;
    std::optional<QByteArray> thumbnail(const PhotoAsset &asset, QSize size, int quality = 90) override;
    void openSystemSettings() override;

    // The asset's creation time: EXIF DateTimeOriginal, else its modification time.
    QDateTime creationTime(const PhotoAsset &asset);

private:
    struct AlbumFolder
    {
        PhotoAlbum album;
        QString path;
        bool recursive = true;
    };

    QList<AlbumFolder> scanAlbums() const;
    // The album's assets, newest first, read from the folders at each call.
    QList<PhotoAsset> albumAssets(const PhotoAlbum &album);
    QList<PhotoAsset> filtered(const QList<PhotoAsset> &assets, const PhotoAssetFilter &filter);

    std::function<QStringList()> m_roots;
    std::function<void()> m_openSettings;
    std::mutex m_mutex;
    QHash<QString, AlbumFolder> m_knownAlbums;
    QHash<QString, std::optional<QDateTime>> m_exifTimes;
};

} // namespace halvane
