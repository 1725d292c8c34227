/*
 * Reads EXIF tags and the GPS position from image bytes through libexif, and turns them into text
 * and a map link. Both readers parse the bytes afresh and own the parsed data only for the call,
 * so what they return is copied out. A position passes from three rationals to degrees, then gets
 * its sign from the reference tag.
 */
#include "media/exif_tags.h"

#include <QLocale>
#include <QUrl>
#include <QUrlQuery>

#include <libexif/exif-data.h>

#include <memory>

namespace halvane {

namespace {

using ExifDataPtr = std::unique_ptr<ExifData, decltype(&exif_data_unref)>;

// Null comes from empty input or a failed allocation. Bytes without EXIF still give an object,
// just one with no entries.
ExifDataPtr loadExif(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return ExifDataPtr(nullptr, exif_data_unref);
    return ExifDataPtr(exif_data_new_from_data(reinterpret_cast<const unsigned char *>(bytes.constData()),
                           static_cast<unsigned int>(bytes.size())),
        exif_data_unref);
}

std::optional<double> coordinate(ExifData *data, ::ExifTag valueTag, ::ExifTag referenceTag)
{
    ExifContent *gps = data->ifd[EXIF_IFD_GPS];
    ExifEntry *value = exif_content_get_entry(gps, valueTag);
    ExifEntry *reference = exif_content_get_entry(gps, referenceTag);
    // Degrees, minutes and seconds must all be present as rationals; any other shape counts as no
    // coordinate.
    if (!value || value->format != EXIF_FORMAT_RATIONAL || value->components < 3 || !value->data)
        return std::nullopt;
    const ExifByteOrder order = exif_data_get_byte_order(data);
    GpsRational parts[3];
    for (int i = 0; i < 3; ++i) {
        // A rational takes 8 bytes, so the parts start at 0, 8 and 16, in the byte order of the
        // EXIF block.
        const ExifRational r = exif_get_rational(value->data + i * exif_format_get_size(EXIF_FORMAT_RATIONAL), order);
        parts[i] = { r.numerator, r.denominator };
    }
    QString ref;
    // The stored text may lack a final NUL, so the length is bounded by the entry's size. Without
    // a usable reference the coordinate stays positive.
    if (reference && reference->format == EXIF_FORMAT_ASCII && reference->data && reference->size > 0)
        ref = QString::fromLatin1(reinterpret_cast<const char *>(reference->data), qstrnlen(reinterpret_cast<const char *>(reference->data), reference->size));
    return gpsSignedDegrees(gpsRationalToDegrees(parts[0], parts[1], parts[2]), ref.trimmed());
}

double ratio(const GpsRational &value)
{
    return value.denominator == 0 ? 0.0 : double(value.numerator) / double(value.denominator);
}

} // namespace

QList<ExifTagValue> readExifTags(const QByteArray &imageBytes)
{
    QList<ExifTagValue> tags;
    const ExifDataPtr data = loadExif(imageBytes);
    if (!data)
        return tags;
    for (int ifd = 0; ifd < EXIF_IFD_COUNT; ++ifd) {
        ExifContent *content = data->ifd[ifd];
        if (!content)
            continue;
        for (unsigned int i = 0; i < content->count; ++i) {
            ExifEntry *entry = content->entries[i];
            // The name depends on the IFD, since GPS and interoperability tags reuse the same
            // numbers. An unknown tag 9 is shown as "0x0009".
            const char *name = exif_tag_get_name_in_ifd(entry->tag, ExifIfd(ifd));
            char value[1024] = {};
            // Longer values are cut to fit the buffer.
            exif_entry_get_value(entry, value, sizeof value);
            tags.append({ name ? QString::fromLatin1(name) : QStringLiteral("0x%1").arg(entry->tag, 4, 16, QLatin1Char('0')),
                QString::fromUtf8(value).trimmed() });
        }
    }
    return tags;
}

std::optional<GpsPosition> readGpsPosition(const QByteArray &imageBytes)
{
    const ExifDataPtr data = loadExif(imageBytes);
    if (!data)
        return std::nullopt;
    // libexif defines the GPS tags as plain integer macros, hence the casts.
    const auto latitude = coordinate(data.get(), ::ExifTag(EXIF_TAG_GPS_LATITUDE), ::ExifTag(EXIF_TAG_GPS_LATITUDE_REF));
    const auto longitude = coordinate(data.get(), ::ExifTag(EXIF_TAG_GPS_LONGITUDE), ::ExifTag(EXIF_TAG_GPS_LONGITUDE_REF));
    if (!latitude || !longitude)
        return std::nullopt;
    return GpsPosition { *latitude, *longitude };
}

double gpsRationalToDegrees(const GpsRational &degrees, const GpsRational &minutes, const GpsRational &seconds)
{
    // 48, 51 and 30 give 48 + 0.85 + 0.00833, about 48.85833.
    return ratio(degrees) + ratio(minutes) / 60.0 + ratio(seconds) / 3600.0;
}

double gpsSignedDegrees(double degrees, const QString &reference)
{
    // The match is exact and case-sensitive, so the caller trims the text first: 12.5 with "S"
    // gives -12.5.
    return reference == u"S" || reference == u"W" ? -degrees : degrees;
}

QString mapServiceOrigin()
{
    // Read on each call; an empty variable counts as unset.
    const QByteArray configured = qgetenv("HALVANE_MAP_ORIGIN");
    return configured.isEmpty() ? QStringLiteral("https://www.openstreetmap.org") : QString::fromUtf8(configured);
}

QString gpsMapSearchUrl(const GpsPosition &position)
{
    const auto shortest = [](double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); };
    QUrl url(mapServiceOrigin());
    // Replaces any path the configured origin has, as setQuery does with its query.
    url.setPath(QStringLiteral("/search"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("lat"), shortest(position.latitude));
    query.addQueryItem(QStringLiteral("lon"), shortest(position.longitude));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

QString exifTagText(const QList<ExifTagValue> &tags)
{
    QString text;
    for (const ExifTagValue &tag : tags)
        text += tag.name + QStringLiteral(": ") + tag.value + u'\n';
    return text;
}

} // namespace halvane
