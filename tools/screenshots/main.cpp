// Renders each registered screen in the dark and the light theme at 1280×800 into
// DIR/dark/<name>.png and DIR/light/<name>.png.

#include "app_features.h"
#include "app_screens.h"

#include "core/resources/translation_loader.h"
#include "core/settings/app_settings.h"
#include "core/startup/startup_sequence.h"
#include "media/players/ui/player_routes.h"
#include "media/ui/preview_viewer_context.h"
#include "profiles/profile_state.h"
#include "shell/ui/feedback/loading_overlay.h"
#include "shell/ui/pages/screenshot_scenes.h"
#include "shell/ui/routing/route_table.h"
#include "shell/ui/window/app_theme.h"
#include "shell/ui/window/root_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

using namespace halvane;

namespace {

// Takes a fresh window for each scene and theme, lets the scene prepare it, and saves a picture of
// the result. The main function sets up the platform, settings and translations once, then loops
// over themes and scenes. There is no running event loop, so settle has to deliver events, timers
// and deferred deletions, both before a picture is taken and after its window is gone. Dialogs are
// painted onto the window's picture by render.
void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QImage render(RootWindow &root, QWidget *dialog)
{
    QImage image = root.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    if (dialog) {
        QPainter painter(&image);
        painter.fillRect(image.rect(), QColor(0, 0, 0, 138));
        // The dialog gets the size its content asks for before it is grabbed. It is then centred:
        // a width of 400 in a 1280 px window starts at x = 440.
        dialog->adjustSize();
        const QPixmap shot = dialog->grab();
        const QSize size = shot.deviceIndependentSize().toSize();
        painter.drawPixmap(
            QRect(QPoint((root.width() - size.width()) / 2, (root.height() - size.height()) / 2), size),
            shot);
    }
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this must come first. A
    // platform that the caller has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Halvane"));
    const QStringList args = QApplication::arguments();
    if (args.size() < 2) {
        writeConsoleLine(QStringLiteral("usage: halvane_screenshots DIR [NAME...]"));
        return 2;
    }
    const QDir out(args.at(1));
    const QStringList only = args.mid(2);
    // The scenes read settings; a private, empty set is enough.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    auto *settings = new AppSettings(&app);
    AppSettings::setInstance(settings);
    // The screens show their texts in the shipped language, as the app does after start-up.
    TranslationLoader::instance().load();

    // 1280×800 unless HALVANE_SCREENSHOT_SIZE asks for another ("800x600" for the smallest window).
    QSize size(1280, 800);
    // Unset or malformed values keep the default: "800" has one part, and toInt gives 0 for text
    // that is not a number.
    if (const QStringList wh = qEnvironmentVariable("HALVANE_SCREENSHOT_SIZE").split(QLatin1Char('x'));
        wh.size() == 2 && wh[0].toInt() > 0 && wh[1].toInt() > 0)
        size = QSize(wh[0].toInt(), wh[1].toInt());

    ScreenshotScenes scenes;
    registerAppScreenshotScenes(scenes);
    int written = 0;
    for (const bool dark : { true, false }) {
        const QString themeName = dark ? QStringLiteral("dark") : QStringLiteral("light");
        applyAppTheme(dark ? ThemeModeCustom::dark : ThemeModeCustom::light);
        out.mkpath(themeName);
        for (const auto &scene : scenes.scenes()) {
            if (!only.isEmpty() && !only.contains(scene.name))
                continue;
            // The profile state is shared by the whole process, so it is cleared to keep one
            // scene's profiles out of the next.
            ProfileState::instance().setProfilesAndCurrent({}, std::nullopt);
            // The services a scene's pages are given; the listing objects are the scenes' own.
            PreviewViewerContext preview;
            addMediaPlayers(preview);
            AppServices services;
            services.settings = settings;
            // The services only point to the preview context, so the window using them must be
            // gone before this round's locals are.
            services.preview = &preview;
            auto root = std::make_unique<RootWindow>();
            registerAppFeatures(root->routes(), services);
            root->setShellActions(services.shell);
            root->resize(size);
            root->show();
            ScreenshotStage stage(*root, services);
            scene.prepare(stage);
            // Gives layouts, posted events and short timers time to finish before the picture is
            // taken.
            settle(250);
            const QImage image = render(*root, stage.dialog());
            const QString path
                = out.filePath(themeName + QLatin1Char('/') + scene.name + QStringLiteral(".png"));
            // The first failed write ends the run with code 1; pictures already saved stay.
            if (!image.save(path)) {
                writeConsoleLine(QStringLiteral("Could not write ") + path);
                return 1;
            }
            ++written;
            hideLoadingOverlay();
            // The dialog is asked for while the window still exists, since it may be deleted along
            // with it. Otherwise the deletion happens in the settle below.
            if (stage.dialog())
                stage.dialog()->deleteLater();
            root.reset();
            settle(20);
        }
    }
    writeConsoleLine(QString::number(written) + QStringLiteral(" screenshots in ") + out.absolutePath());
    return 0;
}
