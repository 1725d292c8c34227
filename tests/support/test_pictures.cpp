/*
 * Fills an image with one colour and encodes it through a buffer that writes straight into the
 * returned bytes.
 */
#include "support/test_pictures.h"

#include <QBuffer>
#include <QImage>

namespace halvane::test {

QByteArray jpegBytes(QColor color, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

} // namespace halvane::test
