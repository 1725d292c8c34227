/*
 * Sets up the preview scenes for screenshots from made-up files, so that they need no real
 * storage. Each scene writes the samples to a temporary folder, stores a listing whose entry ids
 * match the route it opens, points the context's hooks at that folder, sets a sample profile and
 * navigates. That order matters because the preview page reads listing, hooks and profile when it
 * is made. Later scenes replace parts of this set-up to show editing, an unsupported type or the
 * EXIF dialog.
 */
#include "media/ui/exif_dialog.h"
#include "media/ui/preview_page.h"
#include "media/ui/preview_routes.h"
#include "media/ui/text_viewer_page.h"
#include "shell/ui/pages/screenshot_scenes.h"
#include "shell/ui/window/root_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

namespace halvane {

namespace {

// mkpath succeeds when the folder already exists, so this can be called from the writer and from
// each reading hook alike.
QString sampleDir()
{
    const QString dir = QDir::tempPath() + QStringLiteral("/halvane-preview-samples");
    QDir().mkpath(dir);
    return dir;
}

// The id is the folder prefix plus the name, for example "Holiday 2026/Sunset.jpg". The scenes'
// routes repeat that string, which is how the opened file is found in the listing. The size is
// only what the entry reports, not the size of the file written.
FileEntryPtr sampleEntry(const QString &name, qint64 size)
{
    FileEntry entry;
    entry.id = QStringLiteral("Holiday 2026/") + name;
    entry.filePath = entry.id;
    entry.name = name;
    entry.file_size = size;
    entry.etag = QStringLiteral("sample");
    return makeFileEntry(entry);
}

void writeSamples()
{
    const QString dir = sampleDir();
    QImage photo(1600, 1000, QImage::Format_RGB32);
    QPainter painter(&photo);
    QLinearGradient sky(0, 0, 0, 1000);
    sky.setColorAt(0, QColor(40, 90, 170));
    sky.setColorAt(0.6, QColor(250, 190, 120));
    sky.setColorAt(1, QColor(30, 60, 90));
    // Painted back to front: sky, sun, water. The sun reaches down to 560 + 120 = 680, so it stays
    // 20 pixels clear of the water, which covers 700 to 1000.
    painter.fillRect(photo.rect(), sky);
    painter.setBrush(QColor(255, 230, 150));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(1100, 560), 120, 120);
    painter.fillRect(0, 700, 1600, 300, QColor(20, 50, 80));
    // Painting has to end before the image is saved.
    painter.end();
    photo.save(dir + QStringLiteral("/Sunset.jpg"), "JPG", 85);

    QPdfWriter pdf(dir + QStringLiteral("/Itinerary.pdf"));
    // Page size and resolution are set before the painter starts, since they fix the coordinates
    // it draws in: at 96 dpi one unit is 1/96 inch.
    pdf.setPageSize(QPageSize(QPageSize::A5));
    pdf.setResolution(96);
    QPainter page(&pdf);
    for (int i = 0; i < 3; ++i) {
        // The painter starts on a first page by itself, so a new one is needed only from the
        // second round on; three rounds give three pages.
        if (i > 0)
            pdf.newPage();
        QFont title = page.font();
        title.setPointSize(20);
        title.setBold(true);
        page.setFont(title);
        page.drawText(40, 70, QStringLiteral("Day %1").arg(i + 1));
        // Copies the painter's font, which is the bold title font at this point, so bold has to be
        // switched off again.
        QFont body = page.font();
        body.setPointSize(11);
        body.setBold(false);
        page.setFont(body);
        // Twelve lines, 28 units apart. The first is "8:00  Stop 1" at y = 120, the last "19:00
        // Stop 12" at 120 + 11 * 28 = 428.
        for (int line = 0; line < 12; ++line)
            page.drawText(40, 120 + line * 28,
                QStringLiteral("%1:00  Stop %2 of the walking tour").arg(8 + line).arg(line + 1));
    }
    page.end();

    QFile notes(dir + QStringLiteral("/Packing list.md"));
    if (notes.open(QIODevice::WriteOnly))
        notes.write(
            "# Packing list\n\n- Passport and tickets\n- Camera, two batteries, charger\n- Rain jacket\n"
            "- Walking shoes\n- Adapter plug (type C)\n\nRemember: the train leaves at 07:42 from platform "
            "3.\n");
}

// Marks the listing as an offline one, so viewers read local copies through the hook set here.
// previewContextForCurrentProfile() leaves a hook that is already set alone, so the sample folder
// wins over the profile's path. Call it before navigating.
void prepareListing(ScreenshotStage &stage, const FileEntryList &entries)
{
    writeSamples();
    setPreviewListing({ entries, true, false });
    stage.services().preview->offlineCopyPath
        = [](const FileEntry &entry) { return sampleDir() + u'/' + entry.displayName(); };
}

// The order is the paging order. writeSamples() makes no file for "Budget.xlsx", the entry the
// not-available scene opens.
FileEntryList sampleListing()
{
    return { sampleEntry(QStringLiteral("Sunset.jpg"), 412000),
        sampleEntry(QStringLiteral("Itinerary.pdf"), 58000),
        sampleEntry(QStringLiteral("Packing list.md"), 240),
        sampleEntry(QStringLiteral("Budget.xlsx"), 18000) };
}

void openSample(ScreenshotStage &stage, const QString &name)
{
    prepareListing(stage, sampleListing());
    // The profile has to be in place before navigating, because the page's context is built from
    // the current one.
    stage.setProfile(ScreenshotStage::sampleS3Profile());
    stage.navigate(QStringLiteral("/preview/Holiday 2026/") + name);
}

} // namespace

void registerMediaScreenshotScenes(ScreenshotScenes &scenes)
{
    scenes.add(QStringLiteral("preview-image"),
        [](ScreenshotStage &stage) { openSample(stage, QStringLiteral("Sunset.jpg")); });
    scenes.add(QStringLiteral("preview-pdf"),
        [](ScreenshotStage &stage) { openSample(stage, QStringLiteral("Itinerary.pdf")); });
    scenes.add(QStringLiteral("preview-text"),
        [](ScreenshotStage &stage) { openSample(stage, QStringLiteral("Packing list.md")); });
    scenes.add(QStringLiteral("preview-text-edit"), [](ScreenshotStage &stage) {
        // Edit exists on pages of the bucket, not on offline pages.
        prepareListing(stage, sampleListing());
        // Replaces the offline listing that prepareListing() stored. Its other work, the sample
        // files and the path hook, stays in effect.
        setPreviewListing({ sampleListing(), false, false });
        // With this hook set, the profile's S3 call isn't filled in, and the text comes from the
        // sample folder as an already finished future.
        stage.services().preview->content.loadText = [](const FileEntry &entry) {
            QFile file(sampleDir() + u'/' + entry.displayName());
            file.open(QIODevice::ReadOnly);
            return QtFuture::makeReadyFuture(QString::fromUtf8(file.readAll()));
        };
        stage.setProfile(ScreenshotStage::sampleS3Profile());
        stage.navigate(QStringLiteral("/preview/Holiday 2026/Packing list.md"));
        // The viewer loads its text from a zero-delay timer and keeps its button disabled until
        // then, and click() on a disabled button does nothing. The delay lets the load finish
        // first.
        QTimer::singleShot(50, [] {
            for (QWidget *widget : QApplication::allWidgets()) {
                // The button is null where editing isn't offered. A page already in edit mode is
                // passed over, as the same button would then save.
                if (auto *text = qobject_cast<TextViewerPage *>(widget);
                    text && text->actionButton() && !text->isEditing())
                    text->actionButton()->click();
            }
        });
    });
    scenes.add(QStringLiteral("preview-not-available"), [](ScreenshotStage &stage) {
        prepareListing(stage, sampleListing());
        setPreviewListing({ sampleListing(), false, false });
        stage.setProfile(ScreenshotStage::sampleS3Profile());
        stage.navigate(QStringLiteral("/preview/Holiday 2026/Budget.xlsx"));
    });
    scenes.add(QStringLiteral("exif-dialog"), [](ScreenshotStage &stage) {
        openSample(stage, QStringLiteral("Sunset.jpg"));
        // The tags are given directly instead of being read from the sample image, which is drawn
        // here and carries no camera data.
        const QList<ExifTagValue> tags { { QStringLiteral("Make"), QStringLiteral("Fujifilm") },
            { QStringLiteral("Model"), QStringLiteral("X-T5") },
            { QStringLiteral("DateTimeOriginal"), QStringLiteral("2026:07:14 20:41:07") },
            { QStringLiteral("ExposureTime"), QStringLiteral("1/250 sec.") },
            { QStringLiteral("FNumber"), QStringLiteral("f/5.6") },
            { QStringLiteral("ISOSpeedRatings"), QStringLiteral("200") },
            { QStringLiteral("FocalLength"), QStringLiteral("23.0 mm") },
            { QStringLiteral("GPSLatitudeRef"), QStringLiteral("N") },
            { QStringLiteral("GPSLatitude"), QStringLiteral("43, 41, 45.12") },
            { QStringLiteral("GPSLongitudeRef"), QStringLiteral("E") },
            { QStringLiteral("GPSLongitude"), QStringLiteral("7, 15, 57.6") } };
        // The decimal position matches the tags above: 43 + 41/60 + 45.12/3600 = 43.695867 and 7 +
        // 15/60 + 57.6/3600 = 7.266.
        auto *dialog = new ExifDialog(QStringLiteral("Sunset.jpg"), tags,
            gpsMapSearchUrl({ 43.69586666666667, 7.266 }), 360, &stage.root());
        dialog->show();
        stage.captureDialog(dialog);
    });
}

} // namespace halvane
