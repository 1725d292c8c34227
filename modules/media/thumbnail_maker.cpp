/*
 * Turns an image, page 1 of a PDF or an opening video frame into a small JPEG held in memory.
 * makeThumbnailBytes picks the route by the type string; the three makers each obtain a QImage in
 * their own way and hand it to encodeThumbnailJpeg, which does the scaling and encoding for all of
 * them. Decoding failures travel as ThumbnailError; makeThumbnailBytes logs them and passes them
 * on, or swaps a video failure for a placeholder when the profile encrypts. No state is kept
 * between calls.
 */
#include "media/thumbnail_maker.h"

#include "core/logging/logger.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPdfDocument>

#include <libffmpegthumbnailer/videothumbnailerc.h>

#include <memory>

namespace halvane {

namespace {

Logger &log()
{
    return Logger::get(QLatin1String(kInstanceLoggerName));
}

} // namespace

QByteArray encodeThumbnailJpeg(const QImage &image, int quality)
{
    if (image.isNull())
        throw ThumbnailError(QStringLiteral("The image is empty"));
    // The width becomes 224 whether the source is larger or smaller: 4000 x 3000 shrinks to 224 x
    // 168, and 100 x 50 grows to 224 x 112.
    QImage scaled = image.scaledToWidth(kThumbnailWidth, Qt::FastTransformation);
    if (scaled.hasAlphaChannel()) {
        // JPEG has no alpha: put transparent parts on white instead of black.
        QImage flat(scaled.size(), QImage::Format_RGB32);
        // A new QImage has uninitialised pixels, so the fill must come before the drawing.
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, scaled);
        // The painter must let go of flat before its pixels are shared with scaled.
        painter.end();
        scaled = flat;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!scaled.save(&buffer, "JPG", quality))
        throw ThumbnailError(QStringLiteral("The thumbnail could not be encoded"));
    return bytes;
}

QByteArray makeImageThumbnail(const CachedMediaFile &input)
{
    QImage image;
    QString error;
    // Bytes in memory win over a path. With neither, the image stays null and the check below
    // throws with an empty reason.
    if (input.bytes) {
        QByteArray bytes = *input.bytes;
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        // Applies the orientation stored in the photo's metadata, so a picture taken sideways
        // comes out upright.
        reader.setAutoTransform(true);
        image = reader.read();
        error = reader.errorString();
    } else if (input.path) {
        QImageReader reader(*input.path);
        reader.setAutoTransform(true);
        image = reader.read();
        error = reader.errorString();
    }
    if (image.isNull())
        throw ThumbnailError(QStringLiteral("The image could not be decoded: ") + error);
    return encodeThumbnailJpeg(image);
}

QByteArray makePdfThumbnail(const QString &pdfPath)
{
    QPdfDocument document;
    if (document.load(pdfPath) != QPdfDocument::Error::None || document.pageCount() < 1)
        throw ThumbnailError(QStringLiteral("The PDF file could not be opened"));
    // Points are taken as pixels and rounded: a page of 595.3 x 841.9 points renders at 595 x 842
    // and then scales to 224 x 317.
    const QSize size = document.pagePointSize(0).toSize();
    const QImage page = document.render(0, size);
    if (page.isNull())
        throw ThumbnailError(QStringLiteral("The PDF page could not be rendered"));
    return encodeThumbnailJpeg(page);
}

QByteArray makeVideoThumbnail(const QString &source)
{
    std::unique_ptr<video_thumbnailer, decltype(&video_thumbnailer_destroy)> thumbnailer(
        video_thumbnailer_create(), video_thumbnailer_destroy);
    std::unique_ptr<image_data, decltype(&video_thumbnailer_destroy_image_data)> frame(
        video_thumbnailer_create_image_data(), video_thumbnailer_destroy_image_data);
    // Both handles can be tested together because unique_ptr doesn't call its deleter on null.
    if (!thumbnailer || !frame)
        throw ThumbnailError(QStringLiteral("The video thumbnailer could not be created"));
    char start[] = "00:00:00";
    thumbnailer->seek_time = start;
    thumbnailer->thumbnail_image_type = Rgb;
    thumbnailer->maintain_aspect_ratio = 1;
    // Only the width is fixed; with maintain_aspect_ratio set, the 0 leaves the height to the
    // library.
    video_thumbnailer_set_size(thumbnailer.get(), kThumbnailWidth, 0);
    const QByteArray path = source.toUtf8();
    const int result = video_thumbnailer_generate_thumbnail_to_buffer(thumbnailer.get(), path.constData(), frame.get());
    // The field points into the local array, which is destroyed before the thumbnailer, so the
    // pointer is cleared first.
    thumbnailer->seek_time = nullptr;
    if (result != 0 || !frame->image_data_ptr || frame->image_data_width <= 0 || frame->image_data_height <= 0)
        throw ThumbnailError(QStringLiteral("The video frame could not be read"));
    // The frame's rows are packed, so the stride is passed explicitly. Without it QImage assumes
    // rows padded to 4 bytes: a width of 225 has 675 bytes, not 676, and the picture would shear.
    const QImage image(frame->image_data_ptr, frame->image_data_width, frame->image_data_height,
        frame->image_data_width * 3, QImage::Format_RGB888);
    // The QImage merely wraps the buffer owned by frame; copy() gives the encoder pixels with
    // their own memory.
    return encodeThumbnailJpeg(image.copy(), kVideoThumbnailQuality);
}

QByteArray makeThumbnailBytes(const QString &type, const QString &name, const CachedMediaFile &input,
    bool profileEncrypts, const QString &videoSource)
{
    if (type == u"image" || type == u"pdf") {
        try {
            if (type == u"image")
                return makeImageThumbnail(input);
            // makePdfThumbnail loads from a file, so bytes in memory alone are not enough here.
            if (!input.path)
                throw ThumbnailError(QStringLiteral("The PDF file is not on disk"));
            return makePdfThumbnail(*input.path);
        } catch (const ThumbnailError &error) {
            log().warning(QStringLiteral("Exception when generating thumbnail: ") + input.path.value_or(name)
                + QStringLiteral(". ") + error.message());
            throw;
        }
    }
    if (type == u"video") {
        // A local copy wins over the URL; in-memory bytes play no part for videos.
        const QString source = input.path.value_or(videoSource);
        try {
            return makeVideoThumbnail(source);
        } catch (const ThumbnailError &error) {
            log().warning(QStringLiteral("Failed generating thumbnail: ") + error.message()
                + QStringLiteral(" for video file: ") + name);
            if (!profileEncrypts)
                throw;
            return thumbnailPlaceholderPng();
        }
    }
    throw ThumbnailError(
        QStringLiteral("Thumbnail generation for: ") + name + QStringLiteral(" isn't supported. Contact support!"));
}

} // namespace halvane
