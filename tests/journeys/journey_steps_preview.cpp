#include "journey_steps_preview.h"

#include "shell/ui/window/root_window.h"
#include "support/test_env.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace halvane::test {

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

bool acceptSecureStorageNotice(JourneyApp &app)
{
    if (!app.click(QStringLiteral("Use insecure mode")))
        return false;
    return app.waitFor([] { return QApplication::activeModalWidget() == nullptr; });
}

QString previewTitle(JourneyApp &app)
{
    for (QLabel *label : app.window().findChildren<QLabel *>()) {
        if (label->isVisible() && label->parentWidget()
            && label->parentWidget()->objectName() == QLatin1String("PreviewAppBar"))
            return label->text();
    }
    return {};
}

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
