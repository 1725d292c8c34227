#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace halvane {

// One EXIF tag as the reader prints it.
struct ExifTagValue
{
    QString name;
    QString value;
};

struct GpsRational
{
    quint32 numerator = 0;
    quint32 denominator = 1;
};

struct GpsPosition
{
    double latitude = 0;
    double longitude = 0;
};

// The tags of an image file's bytes, in the reader's order (first IFD first); empty when the
// bytes carry no EXIF block.
QList<ExifTagValue> readExifTags(const QByteArray &imageBytes);
// The photo's position from its GPS tags, when it has both coordinates.
std::optional<GpsPosition> readGpsPosition(const QByteArray &imageBytes);

// degrees + minutes / 60 + seconds / 3600; a zero denominator counts as zero.
double gpsRationalToDegrees(const GpsRational &degrees, const GpsRational &minutes, const GpsRational &seconds);
// Negated for the references "S" and "W".
double gpsSignedDegrees(double degrees, const QString &reference);

// The map service that the EXIF dialog links to; HALVANE_MAP_ORIGIN moves it.
QString mapServiceOrigin();
// ORIGIN/search?lat=…&lon=…, each number in its shortest exact decimal form.
QString gpsMapSearchUrl(const GpsPosition &position);

// "NAME: VALUE\n" for every tag.
QString exifTagText(const QList<ExifTagValue> &tags);

} // namespace halvane
