#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSize>
#include <QString>

#include <optional>
#include <stdexcept>

namespace halvane {

enum class PhotoPermissionState { notDetermined, restricted, denied, authorized, limited };
QString photoPermissionStateName(PhotoPermissionState state);
inline bool photoPermissionGranted(PhotoPermissionState state)
{
    return state == PhotoPermissionState::authorized || state == PhotoPermissionState::limited;
}

enum class PhotoAssetType { other, image, video, audio };

// One picture or video of the library.
struct PhotoAsset
{
    QString id;
    // The full-size file.
    QString filePath;
    QString title;
    PhotoAssetType type = PhotoAssetType::other;
    qint64 modifiedSeconds = 0;
    // The video part of a live photo: a same-named .MOV beside the still.
    std::optional<QString> livePhotoVideoPath;

    bool isLivePhoto() const { return livePhotoVideoPath.has_value(); }
};

inline constexpr char kAllAssetsAlbumId[] = "isAll";

struct PhotoAlbum
{
    QString id;
    QString name;
    // The album that holds every asset of the library.
    bool isAll = false;
};

// Which assets of an album a fetch returns: those created inside the range, when one is given.
struct PhotoAssetFilter
{
    std::optional<QDateTime> createdFrom;
    std::optional<QDateTime> createdUntil;
};

// An album the library cannot fetch (gone, unreadable): callers skip it.
class PhotoAlbumStateError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The photo library of the device. Every call may block on the file system: call it on a worker.
class PhotoLibrary
{
public:
    virtual ~PhotoLibrary() = default;

    virtual PhotoPermissionState requestPermission() = 0;
    // The albums in the library's order; the all-assets album first when asked for.
    virtual QList<PhotoAlbum> albums(bool includeAll, bool onlyAll = false) = 0;
    // Throws PhotoAlbumStateError when there is no such album.
    virtual PhotoAlbum album(const QString &albumId) = 0;
    virtual int assetCount(const PhotoAlbum &album, const PhotoAssetFilter &filter = {}) = 0;
    // Assets [start, end) in the album's order (newest first).
    virtual QList<PhotoAsset> assets(
        const PhotoAlbum &album, int start, int end, const PhotoAssetFilter &filter = {})
        = 0;
    // JPEG bytes of the asset scaled to fit the size, or none.
    virtual std::optional<QByteArray> thumbnail(const PhotoAsset &asset, QSize size, int quality = 90) = 0;
    virtual void openSystemSettings() = 0;
    // The library keeps no copies of asset files on the desktop; kept for the run's steps.
    virtual void clearFileCache() { }
    // The background instance runs without asking; a folder library never asks anyway.
    virtual void setIgnorePermissionCheck(bool ignore) { (void)ignore; }
};

} // namespace halvane
