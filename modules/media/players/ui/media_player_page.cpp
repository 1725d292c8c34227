/*
 * Plays one media entry in a black stage that holds the video and a control bar floating over it.
 * Player signals drive the controls through refreshControls(), while button and slider actions go
 * straight to the player, so its state is the one the page shows. Pointer events caught by
 * eventFilter() bring the bar back and restart the hide timer. Full screen moves the whole stage
 * into a window of its own and later back to the top of the page's layout.
 */
#include "media/players/ui/media_player_page.h"

#include "core/logging/logger.h"
#include "core/network/client_identity.h"
#include "media/players/mpv_player.h"
#include "media/players/ui/mpv_video_view.h"
#include "media/players/ui/player_icons.h"

#include <QEvent>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPropertyAnimation>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace halvane {

namespace {

// The page shown last wins. As a QPointer it turns null by itself when the page is destroyed, even
// if hideEvent() left it set because of full screen.
QPointer<MediaPlayerPage> g_shownPage;

// Hours appear only from 3600 seconds on: 65,000 ms gives "01:05" and 3,725,000 ms gives
// "1:02:05". Negative times read "00:00".
QString clockText(qint64 ms)
{
    const qint64 s = qMax<qint64>(ms, 0) / 1000;
    const QString mmss = QStringLiteral("%1:%2").arg(s / 60 % 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
    return s >= 3600 ? QStringLiteral("%1:%2").arg(s / 3600).arg(mmss) : mmss;
}

QToolButton *barButton(QWidget *parent, const QString &name, const QIcon &icon)
{
    auto *button = new QToolButton(parent);
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setAutoRaise(true);
    button->setIcon(icon);
    button->setIconSize(QSize(24, 24));
    return button;
}

} // namespace

MediaPlayerPage *MediaPlayerPage::shownPage()
{
    return g_shownPage.data();
}

MediaPlayerPage::MediaPlayerPage(MediaPlayerParams params, QWidget *parent)
    : QWidget(parent)
    , m_params(std::move(params))
    , m_player(new MpvPlayer(this))
{
    setObjectName(QStringLiteral("mediaPlayerPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stage = new QWidget(this);
    m_stage->setAttribute(Qt::WA_StyledBackground);
    m_stage->setObjectName(QStringLiteral("mediaStage"));
    m_stage->setStyleSheet(QStringLiteral("#mediaStage { background: black; }"));
    m_stage->installEventFilter(this);
    auto *stageLayout = new QVBoxLayout(m_stage);
    stageLayout->setContentsMargins(0, 0, 0, 0);
    stageLayout->setSpacing(0);
    m_video = new MpvVideoView(m_player, m_stage);
    // Without tracking, move events would come only while a mouse button is held, and plain
    // pointer movement would not bring the controls back.
    m_video->setMouseTracking(true);
    m_video->installEventFilter(this);
    stageLayout->addWidget(m_video, 1);
    // The controls float over the bottom of the picture, as desktop players do.
    buildControls();
    layout->addWidget(m_stage);

    m_error = new QLabel(this);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->hide();
    layout->addWidget(m_error);
    layout->addStretch();

    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(kHideDelayMs);
    // Pausing does not stop the timer, so it can still fire after a pause. The check keeps the
    // controls up in that case.
    connect(&m_hideTimer, &QTimer::timeout, this, [this] {
        if (!m_player->paused())
            setControlsShown(false);
    });

    connect(m_player, &MpvPlayer::pausedChanged, this, [this](bool paused) {
        refreshControls();
        if (paused)
            setControlsShown(true);
        else
            m_hideTimer.start();
    });
    for (auto signal : { &MpvPlayer::positionChanged, &MpvPlayer::durationChanged })
        connect(m_player, signal, this, &MediaPlayerPage::refreshControls);
    connect(m_player, &MpvPlayer::volumeChanged, this, [this](double v) {
        // Without the blocker, setValue() would send the truncated value back to the player: a
        // volume of 0.557 becomes 55 on the slider and would return as 0.55.
        const QSignalBlocker block(m_volume);
        m_volume->setValue(int(v * 100));
    });
    // Comes after m_error is created, because the offline failure path writes to that label.
    openMediaSource();
    refreshControls();
}

MediaPlayerPage::~MediaPlayerPage()
{
    // The video view (in the stage, a window of its own while full screen) goes before the player.
    delete m_stage;
}

// An offline page takes its path from the offlineCopy callback and ignores sourceUrl; other pages
// open sourceUrl. The copy counts only if the path names an existing file, so a directory or a
// deleted copy ends in the error label.
void MediaPlayerPage::openMediaSource()
{
    if (m_params.offlinePage) {
        const QString path = m_params.entry && m_params.offlineCopy ? m_params.offlineCopy(*m_params.entry) : QString();
        if (path.isEmpty() || !QFileInfo(path).isFile()) {
            // An offline page plays only the copy; it never falls back to the network.
            m_errorText = tr("The offline copy of this file is missing.");
            m_error->setText(m_errorText);
            m_error->show();
            Logger::get(QString::fromLatin1(kInstanceLoggerName)).warning(QStringLiteral("Offline copy missing for ") + m_params.entry->displayName());
            Q_EMIT openFailed(m_errorText);
            return;
        }
        m_player->open(path);
        return;
    }
    m_player->setUserAgent(clientIdentityString());
    m_player->open(m_params.sourceUrl);
}

// The bar is a child of the stage, so it travels along into full screen. It is in no layout:
// eventFilter() places it whenever the stage is resized.
void MediaPlayerPage::buildControls()
{
    m_bar = new QWidget(m_stage);
    m_bar->setObjectName(QStringLiteral("mediaControls"));
    m_bar->setAttribute(Qt::WA_StyledBackground);
    m_bar->setStyleSheet(QStringLiteral("#mediaControls { background: rgba(0,0,0,160); } QLabel { color: white; background: transparent; } QToolButton { background: transparent; }"));
    m_barOpacity = new QGraphicsOpacityEffect(m_bar);
    m_barOpacity->setOpacity(1.0);
    m_bar->setGraphicsEffect(m_barOpacity);
    m_fade = new QPropertyAnimation(m_barOpacity, "opacity", this);
    m_fade->setDuration(kFadeMs);

    auto *row = new QHBoxLayout(m_bar);
    row->setContentsMargins(8, 4, 8, 4);
    m_play = barButton(m_bar, tr("Play"), playerIcon(QStringLiteral("play"), Qt::white));
    connect(m_play, &QToolButton::clicked, this, [this] { m_player->setPaused(!m_player->paused()); });
    row->addWidget(m_play);
    m_back = barButton(m_bar, tr("Back 10 seconds"), playerIcon(QStringLiteral("seek_back"), Qt::white));
    connect(m_back, &QToolButton::clicked, this, [this] { m_player->seekBy(-kSeekStepSeconds); });
    row->addWidget(m_back);
    m_forward = barButton(m_bar, tr("Forward 10 seconds"), playerIcon(QStringLiteral("seek_forward"), Qt::white));
    connect(m_forward, &QToolButton::clicked, this, [this] { m_player->seekBy(kSeekStepSeconds); });
    row->addWidget(m_forward);
    auto *volumeIcon = new QLabel(m_bar);
    volumeIcon->setPixmap(playerIcon(QStringLiteral("volume"), Qt::white).pixmap(20, 20));
    row->addWidget(volumeIcon);
    m_volume = new QSlider(Qt::Horizontal, m_bar);
    m_volume->setRange(0, 100);
    m_volume->setValue(100);
    m_volume->setFixedWidth(96);
    m_volume->setAccessibleName(tr("Volume"));
    // Connected after the initial setValue(100), so building the slider does not set the player's
    // volume. The slider's 55 reaches the player as 0.55.
    connect(m_volume, &QSlider::valueChanged, this, [this](int v) { m_player->setVolume(v / 100.0); });
    row->addWidget(m_volume);
    m_position = new QSlider(Qt::Horizontal, m_bar);
    m_position->setAccessibleName(tr("Position"));
    // Dragging only moves the handle; the seek is made once, on release. Until then
    // refreshControls() leaves this slider alone.
    connect(m_position, &QSlider::sliderReleased, this, [this] { m_player->seekTo(m_position->value()); });
    row->addWidget(m_position, 1);
    m_time = new QLabel(m_bar);
    m_time->setAccessibleName(tr("Position and duration"));
    row->addWidget(m_time);
    m_fullScreenButton = barButton(m_bar, tr("Full screen"), playerIcon(QStringLiteral("fullscreen"), Qt::white));
    connect(m_fullScreenButton, &QToolButton::clicked, this, &MediaPlayerPage::toggleFullScreen);
    row->addWidget(m_fullScreenButton);
}

// Rereads everything from the player, so it can run on any of its signals and in any order. A held
// position slider is skipped, or playback would pull the handle away from the pointer.
void MediaPlayerPage::refreshControls()
{
    const bool playing = !m_player->paused();
    m_play->setIcon(playerIcon(playing ? QStringLiteral("pause") : QStringLiteral("play"), Qt::white));
    m_play->setAccessibleName(playing ? tr("Pause") : tr("Play"));
    m_play->setToolTip(m_play->accessibleName());
    const qint64 duration = m_player->durationMs();
    if (!m_position->isSliderDown()) {
        m_position->setRange(0, int(qMin<qint64>(duration, INT_MAX)));
        m_position->setValue(int(qBound<qint64>(0, m_player->positionMs(), duration)));
    }
    m_time->setText(clockText(m_player->positionMs()) + QStringLiteral(" / ") + clockText(duration));
}

// m_controlsShown records the state being faded to, not the current opacity, so repeated calls for
// the same state do not restart the fade.
void MediaPlayerPage::setControlsShown(bool shown)
{
    if (shown == m_controlsShown)
        return;
    m_controlsShown = shown;
    m_fade->stop();
    // Starting from the current opacity avoids a jump when a fade is reversed: a fade-out caught
    // at 0.4 goes from 0.4 back to 1.0.
    m_fade->setStartValue(m_barOpacity->opacity());
    m_fade->setEndValue(shown ? 1.0 : 0.0);
    m_fade->start();
    // The video sets no cursor of its own and so takes the stage's, which hides the pointer over
    // the picture too.
    m_stage->setCursor(shown ? Qt::ArrowCursor : Qt::BlankCursor);
}

// While paused the timer is not started, so the controls stay; the pausedChanged handler starts it
// when playback resumes.
void MediaPlayerPage::pointerActivity()
{
    setControlsShown(true);
    if (!m_player->paused())
        m_hideTimer.start();
}

void MediaPlayerPage::toggleFullScreen()
{
    if (!m_fullScreen) {
        // Set before the stage moves, so that a fitVideo() call during the change leaves the
        // height alone.
        m_fullScreen = true;
        m_stage->setParent(nullptr, Qt::Window);
        m_stage->setWindowTitle(m_params.entry ? m_params.entry->displayName() : QString());
        m_stage->showFullScreen();
        m_fullScreenButton->setIcon(playerIcon(QStringLiteral("fullscreen_exit"), Qt::white));
        m_fullScreenButton->setAccessibleName(tr("Exit full screen"));
    } else {
        m_fullScreen = false;
        m_stage->showNormal();
        m_stage->setParent(this, Qt::Widget);
        // Index 0 puts the stage back above the error label. The show() after it is needed because
        // setParent() hides a widget.
        static_cast<QVBoxLayout *>(layout())->insertWidget(0, m_stage);
        m_stage->show();
        m_fullScreenButton->setIcon(playerIcon(QStringLiteral("fullscreen"), Qt::white));
        m_fullScreenButton->setAccessibleName(tr("Full screen"));
        // The page may have changed width during full screen, when fitVideo() does nothing, so the
        // height is worked out again.
        fitVideo();
    }
    m_fullScreenButton->setToolTip(m_fullScreenButton->accessibleName());
}

// Watches both the stage and the video, since pointer events over the picture go to the video.
// Returning true consumes the double click and the keys that leave full screen; other events
// travel on to their widget.
bool MediaPlayerPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_stage && event->type() == QEvent::Resize) {
        const int h = m_bar->sizeHint().height();
        // Keeps the bar at its preferred height along the bottom edge: in a stage 900 high, a bar
        // of 40 starts at y 860.
        m_bar->setGeometry(0, m_stage->height() - h, m_stage->width(), h);
        m_bar->raise();
    }
    if (watched == m_video || watched == m_stage) {
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::Enter:
            pointerActivity();
            break;
        case QEvent::MouseButtonDblClick:
            toggleFullScreen();
            return true;
        case QEvent::KeyPress: {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Outside full screen neither key is consumed here, so both go on to the usual key
            // handling.
            if (m_fullScreen && (key->key() == Qt::Key_Escape || key->key() == Qt::Key_F)) {
                toggleFullScreen();
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Integer arithmetic rounds down: a page 1280 wide gives a stage 720 high, and 1001 gives 563.
void MediaPlayerPage::fitVideo()
{
    if (!m_fullScreen)
        m_stage->setFixedHeight(width() * 9 / 16);
}

void MediaPlayerPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitVideo();
}

void MediaPlayerPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    g_shownPage = this;
    fitVideo();
}

void MediaPlayerPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Another page may have been shown in the meantime, so a page clears only its own entry. In
    // full screen the entry stays, and shownPage() still finds the page whose stage is on screen.
    if (g_shownPage == this && !m_fullScreen)
        g_shownPage = nullptr;
    // A page put out of sight (the preview pages on, a page opens over it) stops playing; a
    // minimised window is the desktop's hide and plays on.
    if (!event->spontaneous())
        m_player->setPaused(true);
}

} // namespace halvane
