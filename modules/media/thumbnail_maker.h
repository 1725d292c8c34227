#pragma once

#include "media/media_cache.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <stdexcept>

namespace halvane {

inline constexpr int kThumbnailWidth = 224;
inline constexpr int kThumbnailQuality = 80;
inline constexpr int kVideoThumbnailQuality = 75;

class ThumbnailError : public std::runtime_error
{
public:
    explicit ThumbnailError(const QString &message)
        : std::runtime_error(message.toStdString())
    { }
    QString message() const { return QString::fromStdString(what()); }
};

// 224 wide, height in proportion, nearest-neighbour scaling, JPEG at the quality.
QByteArray encodeThumbnailJpeg(const QImage &image, int quality = kThumbnailQuality);

// The thumbnail of an image file or its bytes. Throws ThumbnailError when it does not decode.
QByteArray makeImageThumbnail(const CachedMediaFile &input);
// Page 1 rendered at its own size, then as an image.
QByteArray makePdfThumbnail(const QString &pdfPath);
// The first frame of a video file or URL, 224 wide at quality 75.
QByteArray makeVideoThumbnail(const QString &source);

// The thumbnail bytes of an entry of the given type ("image", "pdf" or "video") from a local
// copy (for videos also a URL). Other types fail with "Thumbnail generation for: NAME isn't
// supported. Contact support!". A video frame that cannot be read gives the placeholder when
// the profile encrypts (its URL yields ciphertext), else it fails. Blocks: call on a worker.
QByteArray makeThumbnailBytes(const QString &type, const QString &name, const CachedMediaFile &input,
    bool profileEncrypts, const QString &videoSource = {});

} // namespace halvane
