// The player pages for scripts/screenshots: a paused video frame and a playlist of three items.
#include "media/players/mpv_player.h"
#include "media/players/audio_playlist_controller.h"
#include "media/players/ui/audio_playlist_player.h"
#include "media/players/ui/media_player_page.h"
#include "media/players/ui/mpv_video_view.h"
#include "shell/ui/pages/screenshot_scenes.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <functional>

namespace halvane {

namespace {

// Sample media are made with ffmpeg once per run, in a folder of their own.
QString sampleMedia(const QString &name, const QStringList &ffmpegInput)
{
    static const QString dir = QDir::temp().filePath(QStringLiteral("halvane-screenshot-media"));
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name;
    // An existing file is reused as it stands, so changed ffmpeg arguments take effect only once
    // the old file is deleted or the name changes.
    if (!QFileInfo::exists(path)) {
        QStringList args { QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y") };
        args << ffmpegInput << path;
        // Blocks until ffmpeg exits, so the player is not handed a file that is still being
        // written.
        QProcess::execute(QStringLiteral("ffmpeg"), args);
    }
    return path;
}

// Runs the event loop instead of sleeping, so that the widgets and queued signals the condition
// depends on keep moving. It gives up silently after 10 seconds, and the scene then carries on
// with whatever state was reached.
void waitFor(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

FileEntryPtr sampleEntry(const QString &name, const QString &type)
{
    FileEntry entry;
    entry.id = QStringLiteral("Media/") + name;
    entry.name = name;
    entry.type = type;
    return makeFileEntry(std::move(entry));
}

// Each scene calls this before it builds its page, so the default is in place when the page's
// player is made. mpv's "null" audio output keeps playback time running without a sound device,
// which the position waits below rely on.
void useScreenshotOutputs()
{
    MpvPlayer::Outputs outputs;
    outputs.audio = QStringLiteral("null");
    MpvPlayer::setDefaultOutputs(outputs);
}

} // namespace

void registerPlayerScreenshotScenes(ScreenshotScenes &scenes)
{
    scenes.add(QStringLiteral("player"), [](ScreenshotStage &stage) {
        useScreenshotOutputs();
        stage.setProfile(ScreenshotStage::sampleS3Profile());
        MediaPlayerParams params;
        params.entry = sampleEntry(QStringLiteral("Fractal flight.mp4"), QStringLiteral("video"));
        // Four seconds of video leave room to reach the 1.5 second mark before the clip ends.
        params.sourceUrl = sampleMedia(QStringLiteral("fractal.mp4"),
            { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("mandelbrot=size=1280x720:rate=25"),
                QStringLiteral("-t"), QStringLiteral("4"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p") });
        auto *page = new MediaPlayerPage(params);
        stage.showInPageArea(page);
        waitFor([page] { return page->player()->positionMs() >= 1500; });
        page->player()->setPaused(true);
        // lastFrame() is a null image until the view has drawn once, so being paused is not enough
        // for a picture to be there.
        waitFor([page] { return page->player()->paused() && !page->videoView()->lastFrame().isNull(); });
    });
    scenes.add(QStringLiteral("play"), [](ScreenshotStage &stage) {
        useScreenshotOutputs();
        stage.setProfile(ScreenshotStage::sampleS3Profile());
        AudioPlaylistInputs inputs;
        QHash<QString, QString> paths;
        const QStringList titles { QStringLiteral("Harbour lights.mp3"), QStringLiteral("Night train.mp3"),
            QStringLiteral("Low tide.mp3") };
        for (int i = 0; i < titles.size(); ++i) {
            // The tones differ in pitch and length: 330 Hz for 185 s, 440 Hz for 225 s and 550 Hz
            // for 265 s, so the rows show different durations.
            paths[titles[i]] = sampleMedia(QStringLiteral("tone%1.mp3").arg(i),
                { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("sine=frequency=%1:duration=%2").arg(330 + 110 * i).arg(185 + 40 * i) });
            inputs.entries.append(sampleEntry(titles[i], QStringLiteral("audio")));
        }
        // The map is keyed by title and looked up by display name, so the two must match; an
        // unknown name gives an empty URL.
        inputs.playbackUrl = [paths](const FileEntry &e) { return paths.value(e.displayName()); };
        auto *page = new AudioPlaylistPlayer(inputs);
        stage.showInPageArea(page);
        waitFor([page] { return page->player()->positionMs() >= 400; });
        page->player()->setPaused(true);
        waitFor([page] { return page->player()->paused(); });
    });
}

} // namespace halvane
