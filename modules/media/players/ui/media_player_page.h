#pragma once

#include "browser/file_entry.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QSlider;
class QToolButton;

namespace halvane {

class MpvPlayer;
class MpvVideoView;

struct MediaPlayerParams
{
    FileEntryPtr entry;
    // A presigned or proxy URL, or the path of a copy in the cache.
    QString sourceUrl;
    bool offlinePage = false;
    // The entry's offline copy (offline pages only).
    std::function<QString(const FileEntry &)> offlineCopy;
};

// Plays a video or audio entry: the picture as wide as the page and 9/16 of it high, fitted on
// black, with play/pause, 10-second steps, volume, position and duration, and full screen. The
// controls hide 3 seconds after the pointer last moved while playing, fading out over 300 ms.
class MediaPlayerPage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHideDelayMs = 3000;
    static constexpr int kFadeMs = 300;
    static constexpr int kSeekStepSeconds = 10;

    explicit MediaPlayerPage(MediaPlayerParams params, QWidget *parent = nullptr);
    ~MediaPlayerPage() override;

    // The page whose video is shown, for the preview page's F key.
    static MediaPlayerPage *shownPage();

    MpvPlayer *player() const { return m_player; }
    MpvVideoView *videoView() const { return m_video; }
    QString errorText() const { return m_errorText; }
    bool isFullScreen() const { return m_fullScreen; }
    bool controlsVisible() const { return m_controlsShown; }
    QTimer *hideTimer() { return &m_hideTimer; }
    QToolButton *playButton() const { return m_play; }
    QLabel *timeLabel() const { return m_time; }

    void toggleFullScreen();
    // The pointer moved over the picture: show the controls and restart the hide delay.
    void pointerActivity();

Q_SIGNALS:
    void openFailed(const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void openMediaSource();
    void buildControls();
    void refreshControls();
    void fitVideo();
    void setControlsShown(bool shown);

    MediaPlayerParams m_params;
    MpvPlayer *m_player;
    QWidget *m_stage;
    MpvVideoView *m_video;
    QWidget *m_bar = nullptr;
    QGraphicsOpacityEffect *m_barOpacity = nullptr;
    QPropertyAnimation *m_fade = nullptr;
    QToolButton *m_play = nullptr;
    QToolButton *m_back = nullptr;
    QToolButton *m_forward = nullptr;
    QSlider *m_volume = nullptr;
    QSlider *m_position = nullptr;
    QLabel *m_time = nullptr;
    QToolButton *m_fullScreenButton = nullptr;
    QLabel *m_error = nullptr;
    QTimer m_hideTimer;
    QString m_errorText;
    bool m_fullScreen = false;
    bool m_controlsShown = true;
};

} // namespace halvane
