#pragma once

#include "media/players/audio_playlist_sources.h"

#include <QFutureWatcher>
#include <QTimer>
#include <QWidget>

class QLabel;
class QListWidget;
class QToolButton;

namespace halvane {

class AudioPlaylistController;
class AudioSeekBar;
class BusyRing;
class MpvPlayer;

// The playlist player page: artwork, play controls, seek bar, loop and shuffle, and the playlist,
// whose rows can be played, removed and dragged into another order.
class AudioPlaylistPlayer : public QWidget
{
    Q_OBJECT

public:
    explicit AudioPlaylistPlayer(AudioPlaylistInputs inputs, QWidget *parent = nullptr);
    ~AudioPlaylistPlayer() override;

    AudioPlaylistController *controller() const { return m_controller; }
    MpvPlayer *player() const { return m_player; }
    QListWidget *playlistView() const { return m_list; }
    QToolButton *playButton() const { return m_play; }
    QToolButton *nextButton() const { return m_next; }
    QToolButton *previousButton() const { return m_previous; }
    QToolButton *loopButton() const { return m_loop; }
    QToolButton *shuffleButton() const { return m_shuffle; }
    QToolButton *speedButton() const { return m_speed; }
    AudioSeekBar *seekBar() const { return m_seekBar; }
    QLabel *noticeLabel() const { return m_notice; }
    QTimer *noticeTimer() { return &m_noticeTimer; }
    // What the play button shows: "loading", "replay", "pause" or "play".
    QString playButtonState() const;

Q_SIGNALS:
    // The playlist's sources are known and handed to the player.
    void playlistReady();

private:
    void buildUi();
    void refreshControls();
    void refreshPlaylist();
    void refreshArtwork();
    void showNotice(const QString &text);
    void onPlayPressed();

    AudioPlaylistInputs m_inputs;
    MpvPlayer *m_player;
    AudioPlaylistController *m_controller;
    QFutureWatcher<QList<AudioPlaylistItem>> m_sources;

    QLabel *m_artwork = nullptr;
    QToolButton *m_speed = nullptr;
    QToolButton *m_volume = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_play = nullptr;
    BusyRing *m_busy = nullptr;
    QToolButton *m_next = nullptr;
    AudioSeekBar *m_seekBar = nullptr;
    QToolButton *m_loop = nullptr;
    QToolButton *m_shuffle = nullptr;
    QListWidget *m_list = nullptr;
    QLabel *m_notice = nullptr;
    QTimer m_noticeTimer;
};

} // namespace halvane
