/*
 * Makes test media, a two-coloured picture and a short video clip, and judges by the pixels of a
 * grabbed widget whether they are on screen. The picture check depends on the generated picture's
 * size and colours, so these have to be changed together. The key press and title helpers work on
 * the application's window and leave it to the caller to report a failure.
 */
#include "journey_steps_preview.h"

#include "shell/ui/window/root_window.h"
#include "support/test_env.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace halvane::test {

namespace {

const QColor kLeft(208, 32, 32);
const QColor kRight(32, 64, 208);

// Each channel may differ by up to 39, which leaves room for small changes from drawing. The two
// picture colours are 176 apart in red and in blue, so they cannot be confused.
bool similar(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40
        && std::abs(a.blue() - b.blue()) < 40;
}

} // namespace

// Columns 0 to 47 get the left colour and 48 to 95 the right one.
QByteArray twoColourPng()
{
    QImage image(96, 64, QImage::Format_RGB32);
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            image.setPixelColor(x, y, x < image.width() / 2 ? kLeft : kRight);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool showsTwoColourPicture(QWidget *image)
{
    const QImage shown = image->grab().toImage();
    // The grabbed image is measured in device pixels, so positions are scaled: at a ratio of 2, an
    // offset of 24 becomes 48.
    const qreal ratio = shown.devicePixelRatio();
    const QPoint centre = image->rect().center() * ratio;
    const QColor left = shown.pixelColor(centre - QPoint(int(24 * ratio), 0));
    const QColor right = shown.pixelColor(centre + QPoint(int(24 * ratio), 0));
    // Drawn centred at its own size, the picture reaches 48 to each side. An offset of 24 lies in
    // the middle of a half, and 60 lies 12 outside, where the left colour would mean an enlarged
    // picture. The widget must be wider than 120 for that point to exist.
    const QColor beyond = shown.pixelColor(centre - QPoint(int(60 * ratio), 0));
    if (similar(left, kLeft) && similar(right, kRight) && !similar(beyond, kLeft))
        return true;
    ADD_FAILURE() << "the picture shows " << left.name().toStdString() << " | " << right.name().toStdString()
                  << ", beyond it " << beyond.name().toStdString();
    return false;
}

// Without an active window there is no focus widget to receive the key, hence the activation
// first.
bool pressKey(JourneyApp &app, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    if (QApplication::activeWindow() != &app.window()) {
        app.window().activateWindow();
        if (!QTest::qWaitForWindowActive(&app.window()))
            return false;
    }
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return false;
    QTest::keyClick(focus, key, modifiers);
    return true;
}

// An empty result means either no visible label directly inside the bar or a label without text.
QString previewTitle(JourneyApp &app)
{
    for (QLabel *label : app.window().findChildren<QLabel *>()) {
        if (label->isVisible() && label->parentWidget()
            && label->parentWidget()->objectName() == QLatin1String("PreviewAppBar"))
            return label->text();
    }
    return {};
}

// With 25 frames a second and a key frame at least every 25, a seek finds one within a second. A
// 3-second clip has 75 frames. A second call with the same directory overwrites the clip.
QString makeTestClip(const QString &dir, int seconds)
{
    const QString path = dir + QStringLiteral("/clip.mp4");
    const ProcessResult made = runProcess(QStringLiteral("ffmpeg"),
        { QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
            QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=size=320x180:rate=25:duration=%1").arg(seconds), QStringLiteral("-c:v"),
            QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
            QStringLiteral("-g"), QStringLiteral("25"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
            path });
    EXPECT_EQ(made.exitCode, 0) << made.err.constData();
    return path;
}

// Samples every eighth pixel both ways and counts those with a grey value above 40. A grab of 320
// by 180 pixels gives at most 40 times 23, or 920, and an all-black one gives 0.
int litPoints(QWidget *widget)
{
    const QImage frame = widget->grab().toImage();
    int lit = 0;
    for (int y = 0; y < frame.height(); y += 8)
        for (int x = 0; x < frame.width(); x += 8)
            lit += qGray(frame.pixel(x, y)) > 40;
    return lit;
}

} // namespace halvane::test
