/*
 * Audio playlist widget that creates an MpvPlayer and the AudioPlaylistController working on it.
 * The constructor builds the controls, connects the signals and then starts buildAudioPlaylist on
 * a worker, whose result is handed to the controller back on the UI thread. Clicks go to the
 * controller or straight to the player; their signals lead back to the refresh methods, which
 * redraw from current state instead of tracking changes. playButtonState names the state of the
 * play button for both drawing and pressing, so the two agree.
 */
#include "media/players/ui/audio_playlist_player.h"

#include "core/logging/logger.h"
#include "core/network/client_identity.h"
#include "media/players/audio_playlist_controller.h"
#include "media/players/mpv_player.h"
#include "media/players/ui/audio_seek_bar.h"
#include "media/players/ui/busy_ring.h"
#include "media/players/ui/player_icons.h"
#include "media/players/ui/playlist_view.h"
#include "media/players/ui/slider_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidgetItem>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <exception>

namespace halvane {

namespace {

// Serves as the label's minimum height and the size asked of productArtwork, so the room is
// reserved while no item is current.
constexpr int kArtworkSize = 192;
constexpr int kNoticeMs = 1000;

// Leaves the icon unset, because its colour depends on palette and state; refreshControls supplies
// it. A button added through here needs a line there.
QToolButton *iconButton(QWidget *parent, const QString &name)
{
    auto *button = new QToolButton(parent);
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setAutoRaise(true);
    button->setIconSize(QSize(28, 28));
    return button;
}

} // namespace

// The controller is given the player's pointer, so the player has to be constructed first. If
// libmpv cannot be started, MpvPlayer's runtime_error leaves this constructor as well.
AudioPlaylistPlayer::AudioPlaylistPlayer(AudioPlaylistInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_player(new MpvPlayer(this))
    , m_controller(new AudioPlaylistController(m_player, this))
{
    setObjectName(QStringLiteral("audioPlaylistPlayer"));
    // Set before any source is loaded, so the first request already carries it.
    m_player->setUserAgent(clientIdentityString());
    connect(m_player, &MpvPlayer::playbackError, this, [](const QString &error) {
        Logger::get(QString::fromLatin1(kInstanceLoggerName)).warning(QStringLiteral("A stream error occurred: ") + error);
    });
    // Comes before the connections below, which need m_seekBar, and before any refresh, which
    // writes to the buttons and the list.
    buildUi();

    connect(m_controller, &AudioPlaylistController::notice, this, &AudioPlaylistPlayer::showNotice);
    connect(m_controller, &AudioPlaylistController::itemsChanged, this, &AudioPlaylistPlayer::refreshPlaylist);
    connect(m_controller, &AudioPlaylistController::currentChanged, this, [this] {
        refreshPlaylist();
        refreshArtwork();
        refreshControls();
    });
    connect(m_controller, &AudioPlaylistController::stateChanged, this, &AudioPlaylistPlayer::refreshControls);
    // These two signals share one type, both carrying a bool, which lets them sit in one list;
    // speedChanged carries a double and is connected separately. The slot takes no argument and
    // reads the state itself.
    for (auto signal : { &MpvPlayer::pausedChanged, &MpvPlayer::bufferingChanged })
        connect(m_player, signal, this, &AudioPlaylistPlayer::refreshControls);
    connect(m_player, &MpvPlayer::speedChanged, this, &AudioPlaylistPlayer::refreshControls);
    connect(m_player, &MpvPlayer::durationChanged, m_seekBar, &AudioSeekBar::setDuration);
    connect(m_player, &MpvPlayer::positionChanged, m_seekBar, &AudioSeekBar::setPosition);
    connect(m_player, &MpvPlayer::bufferedChanged, m_seekBar, &AudioSeekBar::setBuffered);
    connect(m_seekBar, &AudioSeekBar::seekRequested, m_player, &MpvPlayer::seekTo);

    // Working out the sources probes encrypted objects over the network: off the UI thread.
    connect(&m_sources, &QFutureWatcher<QList<AudioPlaylistItem>>::finished, this, [this] {
        // An exception thrown on the worker comes out of result(), so the try has to surround this
        // call. The controller then keeps the items it had.
        try {
            m_controller->setItems(m_sources.result());
        } catch (const std::exception &error) {
            Logger::get(QString::fromLatin1(kInstanceLoggerName))
                .warning(QStringLiteral("Error loading audio source: ") + QString::fromUtf8(error.what()));
        }
        // Sent after a failure too, so a listener cannot take it as proof that there are items.
        Q_EMIT playlistReady();
    });
    // Started only after finished is connected; otherwise a job that ends at once could go
    // unnoticed.
    m_sources.setFuture(QtConcurrent::run([inputs = m_inputs] { return buildAudioPlaylist(inputs); }));
    // Gives the buttons their first icons and enabled states, before any item exists.
    refreshControls();
}

// The sources are worked out from copies of the inputs; a page closed meanwhile does not wait
// for a probe: its watcher goes with it and the result is dropped.
AudioPlaylistPlayer::~AudioPlaylistPlayer() = default;

void AudioPlaylistPlayer::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);

    m_artwork = new QLabel(this);
    m_artwork->setAlignment(Qt::AlignCenter);
    m_artwork->setMinimumHeight(kArtworkSize);
    m_artwork->setAccessibleName(tr("Artwork"));
    // The stretch factor gives the artwork the spare height; the list further down has a fixed
    // one.
    layout->addWidget(m_artwork, 1);

    auto *controls = new QHBoxLayout;
    controls->addStretch();
    // Shows text such as "1.0x" instead of an icon, so it is not made by iconButton.
    m_speed = new QToolButton(this);
    m_speed->setAccessibleName(tr("Adjust speed"));
    m_speed->setToolTip(tr("Adjust speed"));
    m_speed->setAutoRaise(true);
    connect(m_speed, &QToolButton::clicked, this, [this] {
        // The speed is read at the click, so the dialog is given the value mpv last reported.
        showSliderDialog(this, QStringLiteral("Adjust speed"), 0.5, 1.5, m_player->speed(),
            [this](double v) { m_player->setSpeed(v); });
    });
    controls->addWidget(m_speed);
    m_volume = iconButton(this, tr("Adjust volume"));
    
    connect(m_volume, &QToolButton::clicked, this, [this] {
        showSliderDialog(this, QStringLiteral("Adjust volume"), 0.0, 1.0, m_player->volume(),
            [this](double v) { m_player->setVolume(v); });
    });
    controls->addWidget(m_volume);
    m_previous = iconButton(this, tr("Previous"));
    
    connect(m_previous, &QToolButton::clicked, m_controller, &AudioPlaylistController::previous);
    controls->addWidget(m_previous);
    // Shares its place in the row with the play button; refreshControls shows one and hides the
    // other.
    m_busy = new BusyRing(64, this);
    controls->addWidget(m_busy);
    m_play = iconButton(this, tr("Play"));
    m_play->setIconSize(QSize(48, 48));
    m_play->setFixedSize(64, 64);
    connect(m_play, &QToolButton::clicked, this, &AudioPlaylistPlayer::onPlayPressed);
    controls->addWidget(m_play);
    m_next = iconButton(this, tr("Next"));
    
    connect(m_next, &QToolButton::clicked, m_controller, &AudioPlaylistController::next);
    controls->addWidget(m_next);
    controls->addStretch();
    layout->addLayout(controls);

    m_seekBar = new AudioSeekBar(this);
    layout->addWidget(m_seekBar);
    layout->addSpacing(8);

    auto *header = new QHBoxLayout;
    m_loop = iconButton(this, tr("Loop"));
    connect(m_loop, &QToolButton::clicked, m_controller, &AudioPlaylistController::cycleLoopMode);
    header->addWidget(m_loop);
    auto *title = new QLabel(QStringLiteral("Playlist"), this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    header->addWidget(title, 1);
    m_shuffle = iconButton(this, tr("Shuffle"));
    // A click flips the button's own check mark before toggleShuffle runs; refreshControls then
    // sets it from the controller, which holds the real state.
    m_shuffle->setCheckable(true);
    connect(m_shuffle, &QToolButton::clicked, m_controller, &AudioPlaylistController::toggleShuffle);
    header->addWidget(m_shuffle);
    layout->addLayout(header);

    auto *list = new PlaylistView(this);
    m_list = list;
    m_list->setFixedHeight(240);
    m_list->setStyleSheet(QStringLiteral("QListWidget::item { padding: 6px 8px; }"));
    connect(list, &PlaylistView::rowDropped, m_controller, &AudioPlaylistController::moveItem);
    connect(list, &PlaylistView::removeRequested, m_controller, &AudioPlaylistController::removeItem);
    // The row can serve as the list index because refreshPlaylist adds one row per item, in list
    // order and not in playing order.
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { m_controller->play(m_list->row(item)); });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { m_controller->play(m_list->row(item)); });
    layout->addWidget(m_list);

    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("playerNotice"));
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setAutoFillBackground(true);
    m_notice->hide();
    layout->addWidget(m_notice);
    m_noticeTimer.setSingleShot(true);
    m_noticeTimer.setInterval(kNoticeMs);
    connect(&m_noticeTimer, &QTimer::timeout, m_notice, &QLabel::hide);
}

// The order of the tests matters. Completion wins over everything, so a finished playlist offers a
// replay although a current item may remain. Loading comes before pause, so an unpaused item that
// is still buffering shows the ring. Without a current item the answer is "play", which needs the
// currentIndex() tests because a fresh MpvPlayer reports paused() as false.
QString AudioPlaylistPlayer::playButtonState() const
{
    if (m_controller->completed())
        return QStringLiteral("replay");
    if (m_controller->currentIndex() && m_player->buffering())
        return QStringLiteral("loading");
    if (m_controller->currentIndex() && !m_player->paused())
        return QStringLiteral("pause");
    return QStringLiteral("play");
}

void AudioPlaylistPlayer::onPlayPressed()
{
    const QString state = playButtonState();
    // With nothing current, the first press also goes through replay(), which starts at the head
    // of the playing order. Otherwise the name of the state is the action: "pause" sends true,
    // "play" sends false.
    if (state == QLatin1String("replay") || !m_controller->currentIndex())
        m_controller->replay();
    else
        m_player->setPaused(state == QLatin1String("pause"));
}

// Recomputes each control from the controller and the player, so any signal may call it, in any
// order and more than once. Icons are made anew each time because their colours come from the
// palette of the moment.
void AudioPlaylistPlayer::refreshControls()
{
    m_speed->setText(QString::number(m_player->speed(), 'f', 1) + QStringLiteral("x"));
    // Enabled states are set before the icons, since the colour of the skip icons below depends on
    // isEnabled().
    m_previous->setEnabled(m_controller->hasPrevious());
    m_next->setEnabled(m_controller->hasNext());

    const QColor text = palette().color(QPalette::WindowText);
    m_volume->setIcon(playerIcon(QStringLiteral("volume"), text));
    m_previous->setIcon(playerIcon(QStringLiteral("skip_previous"), m_previous->isEnabled() ? text : palette().color(QPalette::Disabled, QPalette::WindowText)));
    m_next->setIcon(playerIcon(QStringLiteral("skip_next"), m_next->isEnabled() ? text : palette().color(QPalette::Disabled, QPalette::WindowText)));
    const QString state = playButtonState();
    m_busy->setVisible(state == QLatin1String("loading"));
    m_play->setVisible(state != QLatin1String("loading"));
    if (state == QLatin1String("replay")) {
        m_play->setIcon(playerIcon(QStringLiteral("replay"), text));
        m_play->setAccessibleName(tr("Replay"));
    } else if (state == QLatin1String("pause")) {
        m_play->setIcon(playerIcon(QStringLiteral("pause"), text));
        m_play->setAccessibleName(tr("Pause"));
    } else {
        m_play->setIcon(playerIcon(QStringLiteral("play"), text));
        m_play->setAccessibleName(tr("Play"));
    }
    // Copied after the branches, so the tooltip follows whichever name was just chosen.
    m_play->setToolTip(m_play->accessibleName());

    const QColor on = palette().color(QPalette::Highlight);
    const QColor off = palette().color(QPalette::Disabled, QPalette::Text);
    // Off and All share one icon and differ in colour alone, so the tooltip spells out the mode.
    switch (m_controller->loopMode()) {
    case LoopMode::Off:
        m_loop->setIcon(playerIcon(QStringLiteral("repeat"), off));
        m_loop->setToolTip(tr("Loop: off"));
        break;
    case LoopMode::All:
        m_loop->setIcon(playerIcon(QStringLiteral("repeat"), on));
        m_loop->setToolTip(tr("Loop: all"));
        break;
    case LoopMode::One:
        m_loop->setIcon(playerIcon(QStringLiteral("repeat_one"), on));
        m_loop->setToolTip(tr("Loop: one"));
        break;
    }
    // setChecked does not emit clicked, so this cannot set off toggleShuffle again.
    m_shuffle->setChecked(m_controller->shuffled());
    m_shuffle->setIcon(playerIcon(QStringLiteral("shuffle"), m_controller->shuffled() ? on : off));
}

void AudioPlaylistPlayer::refreshPlaylist()
{
    // Clearing and refilling changes the current row several times; blocking keeps those signals
    // from listeners. The list's model is a separate object, so the view itself still updates.
    const QSignalBlocker block(m_list);
    m_list->clear();
    const auto current = m_controller->currentIndex();
    for (int i = 0; i < m_controller->items().size(); ++i) {
        // Passing m_list appends the item and hands over ownership. The clear() above deletes the
        // earlier ones, so a QListWidgetItem pointer must not be kept across a refresh.
        auto *item = new QListWidgetItem(m_controller->items()[i].title, m_list);
        // Marked by font and colours as well as by selection, so the playing row stays
        // recognisable when another row is selected.
        if (current && *current == i) {
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
            item->setBackground(palette().color(QPalette::Highlight));
            item->setForeground(palette().color(QPalette::HighlightedText));
            m_list->setCurrentItem(item);
        }
    }
    // A removal or a move can change whether there is a next or previous item, even when the
    // current one stays.
    refreshControls();
}

void AudioPlaylistPlayer::refreshArtwork()
{
    // The artwork is the bundled product icon: the player fetches nothing from outside.
    if (m_controller->currentItem())
        m_artwork->setPixmap(productArtwork(kArtworkSize));
    else
        m_artwork->clear();
}

void AudioPlaylistPlayer::showNotice(const QString &text)
{
    m_notice->setText(text);
    m_notice->show();
    // Starting a running timer begins its interval again: a second notice 600 ms after the first
    // is hidden 1600 ms after the first, not at 1000.
    m_noticeTimer.start();
}

} // namespace halvane
