// EXIF tags and the map link, from JPEGs that exiftool wrote, and the dialog that shows them.
#include "media/exif_tags.h"
#include "media/ui/exif_dialog.h"
#include "support/test_env.h"

#include <QImage>
#include <QPushButton>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// A small JPEG, tagged by exiftool with the given arguments.
QByteArray taggedJpeg(const QStringList &exiftoolArgs)
{
    const QString path = makeTempDir(QStringLiteral("exif")) + QStringLiteral("/photo.jpg");
    // The file needs real pixels only so that a valid JPEG can be saved; the tests read its tags,
    // not its picture.
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    // A gtest ASSERT needs a function that returns void, so failures in this helper are recorded
    // with EXPECT and it still returns whatever the file holds.
    EXPECT_TRUE(image.save(path, "JPG"));
    if (!exiftoolArgs.isEmpty()) {
        // exiftool edits the file in place; -overwrite_original keeps it from leaving a backup
        // copy beside it. The path goes last, after the tag arguments, and is the same one read
        // back below.
        const ProcessResult result = runProcess(
            QStringLiteral("exiftool"), QStringList { QStringLiteral("-q"), QStringLiteral("-overwrite_original") } + exiftoolArgs + QStringList { path });
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    }
    return readFile(path);
}

// Checks the path of a map link and hands back its query. A wrong path marks the test as failed
// but does not stop it, so the caller's checks on the query still run.
QUrlQuery linkQuery(const QString &link)
{
    const QUrl url(link);
    EXPECT_EQ(url.path(), u"/search");
    return QUrlQuery(url);
}

} // namespace

// Each pair is a numerator and a denominator, as EXIF stores degrees, minutes and seconds: 48/1,
// 51/1 and 24/1 give 48 + 0.85 + 0.00666..., which is 48.856666...
TEST(ExifTags, GpsDegreesAndTheirSigns)
{
    // 48° 51′ 24″ north: the full double, not a shortened one.
    const double paris = gpsRationalToDegrees({ 48, 1 }, { 51, 1 }, { 24, 1 });
    EXPECT_DOUBLE_EQ(paris, 48.0 + 51.0 / 60.0 + 24.0 / 3600.0);
    // The link must carry enough digits for the text to parse back to the very same double, hence
    // the exact comparison and not a tolerance. The prefix check after it shows that the number is
    // written as a plain decimal.
    const QString lat = QUrlQuery(QUrl(gpsMapSearchUrl({ paris, 2.35 }))).queryItemValue(QStringLiteral("lat"));
    EXPECT_EQ(lat.toDouble(), paris) << lat.toStdString();
    EXPECT_TRUE(lat.startsWith(u"48.856666666666")) << lat.toStdString();
    // A part with a zero denominator counts as 0 and does not spoil the sum: 1/0 adds nothing and
    // 30/1 minutes add 0.5.
    EXPECT_EQ(gpsRationalToDegrees({ 1, 0 }, { 30, 1 }, { 0, 1 }), 0.5);
    // South and west turn the value negative. An empty reference leaves it positive, like north
    // and east.
    const struct
    {
        const char *reference;
        double expected;
    } cases[] = { { "N", 10.5 }, { "E", 10.5 }, { "S", -10.5 }, { "W", -10.5 }, { "", 10.5 } };
    for (const auto &c : cases)
        EXPECT_EQ(gpsSignedDegrees(10.5, QString::fromLatin1(c.reference)), c.expected) << c.reference;
}

TEST(ExifTags, ReadsTagsAndGpsFromExiftoolJpegs)
{
    // Coordinates are given as magnitudes, with the hemisphere in the Ref tags, so the minus signs
    // expected below can come only from S and W.
    const QByteArray south = taggedJpeg({ QStringLiteral("-Make=Halvane Test Cam"),
        QStringLiteral("-GPSLatitude=33 52 4.8"), QStringLiteral("-GPSLatitudeRef=S"),
        QStringLiteral("-GPSLongitude=70 40 0"), QStringLiteral("-GPSLongitudeRef=W") });
    const QList<ExifTagValue> tags = readExifTags(south);
    const auto make = std::find_if(tags.begin(), tags.end(), [](const ExifTagValue &tag) { return tag.name == u"Make"; });
    ASSERT_NE(make, tags.end()) << exifTagText(tags).toStdString();
    EXPECT_EQ(make->value, u"Halvane Test Cam");
    EXPECT_TRUE(exifTagText(tags).contains(QStringLiteral("Make: Halvane Test Cam\n")));

    // Seconds of 4.8 have no exact binary form, so the position is compared within 1e-9: 33 +
    // 52/60 + 4.8/3600 is about 33.868, negated for south.
    const auto position = readGpsPosition(south);
    ASSERT_TRUE(position);
    EXPECT_NEAR(position->latitude, -(33 + 52 / 60.0 + 4.8 / 3600.0), 1e-9);
    EXPECT_NEAR(position->longitude, -(70 + 40 / 60.0), 1e-9);
    const QUrlQuery query = linkQuery(gpsMapSearchUrl(*position));
    EXPECT_TRUE(query.queryItemValue(QStringLiteral("lon")).startsWith(u"-70.666"));
    // Rounding in the file no longer matters here: the link is compared with the position it was
    // built from, so the two must be equal.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("lat")).toDouble(), position->latitude);

    const QByteArray north = taggedJpeg({ QStringLiteral("-GPSLatitude=48 51 24"), QStringLiteral("-GPSLatitudeRef=N"),
        QStringLiteral("-GPSLongitude=2 21 7"), QStringLiteral("-GPSLongitudeRef=E") });
    const auto paris = readGpsPosition(north);
    // Whole degrees, minutes and seconds lose nothing on the way through the file, so this
    // latitude is compared exactly.
    ASSERT_TRUE(paris);
    EXPECT_EQ(linkQuery(gpsMapSearchUrl(*paris)).queryItemValue(QStringLiteral("lat")).toDouble(),
        48.0 + 51.0 / 60.0 + 24.0 / 3600.0);
    EXPECT_GT(paris->longitude, 0);

    // Having tags is not enough for a position: a JPEG with a Make but no GPS tags gives an empty
    // optional. Bytes that are no image give an empty list.
    EXPECT_FALSE(readGpsPosition(taggedJpeg({ QStringLiteral("-Make=No Place") })));
    EXPECT_TRUE(readExifTags(QByteArray("not an image")).isEmpty());
}

TEST(ExifDialogTest, ShowsTagsAndOpensTheMapOnlyWithGps)
{
    const QByteArray withGps = taggedJpeg({ QStringLiteral("-Model=Pocket"), QStringLiteral("-GPSLatitude=1 0 0"),
        QStringLiteral("-GPSLatitudeRef=N"), QStringLiteral("-GPSLongitude=2 0 0"), QStringLiteral("-GPSLongitudeRef=E") });
    // The dialog gets no parent, so the unique_ptr is its sole owner.
    std::unique_ptr<ExifDialog> dialog(makeExifDialog(QStringLiteral("beach.jpg"), withGps, 300, nullptr));
    EXPECT_EQ(dialog->windowTitle(), u"EXIF: beach.jpg");
    EXPECT_TRUE(dialog->bodyText().contains(QStringLiteral("Model: Pocket\n")));
    ASSERT_NE(dialog->openMapButton(), nullptr);
    QString opened;
    // The launcher takes the place of the desktop's URL handler: the click leaves the link in
    // opened and starts no browser.
    dialog->setUrlLauncher([&](const QString &url) {
        opened = url;
        return true;
    });
    dialog->openMapButton()->click();
    const QUrlQuery query = linkQuery(opened);
    // Whole degrees appear in the link without a decimal part: 1 0 0 north becomes "1", not "1.0".
    EXPECT_EQ(query.queryItemValue(QStringLiteral("lat")), u"1");
    EXPECT_EQ(query.queryItemValue(QStringLiteral("lon")), u"2");
    // The dialog has to be shown first, or the visibility check after the close would hold without
    // any click. It is still read after closing, so the close button must hide it and not delete
    // it.
    dialog->show();
    dialog->closeButton()->click();
    EXPECT_FALSE(dialog->isVisible());

    // An image without EXIF tags.
    QImage plain(8, 8, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels until it is filled.
    plain.fill(Qt::red);
    const QString path = makeTempDir() + QStringLiteral("/plain.png");
    plain.save(path);
    std::unique_ptr<ExifDialog> empty(makeExifDialog(QStringLiteral("plain.png"), readFile(path), 300, nullptr));
    EXPECT_EQ(empty->bodyText(), u"No EXIF data");
    // Without GPS the button is not created at all, so callers get a null pointer, not a disabled
    // button.
    EXPECT_EQ(empty->openMapButton(), nullptr);
}
