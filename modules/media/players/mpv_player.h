#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

struct mpv_handle;
struct mpv_event;

namespace halvane {

// One libmpv player, driven from the UI thread. mpv's events are drained on the UI thread after its
// wake-up callback; its own terminal output and config files are off, and what it logs reaches our
// "instance" logger with every URL query dropped.
class MpvPlayer : public QObject
{
    Q_OBJECT

public:
    struct Outputs
    {
        // "libmpv" renders through MpvVideoView; "null" decodes without showing anything.
        QString video = QStringLiteral("libmpv");
        // Empty: mpv's default audio output.
        QString audio;
    };
    // Outputs for players made from now on (tests pick the null ones).
    static void setDefaultOutputs(const Outputs &outputs);
    static Outputs defaultOutputs();

    explicit MpvPlayer(QObject *parent = nullptr);
    MpvPlayer(const Outputs &outputs, QObject *parent);
    ~MpvPlayer() override;

    mpv_handle *handle() const { return m_mpv; }

    // Sent with every HTTP request of the player.
    void setUserAgent(const QString &userAgent);
    // Replaces the playlist by one file (a local path or a URL) and starts it.
    void open(const QString &source);
    // Replaces the playlist; nothing plays until playIndex.
    void setPlaylist(const QStringList &sources);
    void playIndex(int index);
    void removeAt(int index);
    // mpv's playlist-move: the entry at from takes the place of the entry at before.
    void moveEntry(int from, int before);
    // Whether mpv starts the playlist over after its last entry, or repeats the current file.
    void setLoop(bool playlist, bool file);

    void setPaused(bool paused);
    void seekTo(qint64 ms);
    void seekBy(double seconds);
    void setSpeed(double speed);
    // 0 to 1.
    void setVolume(double volume);

    qint64 positionMs() const { return m_positionMs; }
    qint64 durationMs() const { return m_durationMs; }
    qint64 bufferedMs() const { return m_bufferedMs; }
    bool paused() const { return m_paused; }
    bool buffering() const { return m_buffering || m_loading; }
    bool endReached() const { return m_endReached; }
    int playlistPosition() const { return m_playlistPos; }
    double speed() const { return m_speed; }
    double volume() const { return m_volume; }
    bool hasVideo() const { return m_hasVideo; }

Q_SIGNALS:
    void positionChanged(qint64 ms);
    void durationChanged(qint64 ms);
    void bufferedChanged(qint64 ms);
    void pausedChanged(bool paused);
    void bufferingChanged(bool buffering);
    // Playback reached the end with nothing after it and is held there, paused.
    void reachedEnd();
    void playlistPositionChanged(int index);
    void fileLoaded();
    void speedChanged(double speed);
    void volumeChanged(double volume);
    // A file that could not be opened or played; the text names no URL query.
    void playbackError(const QString &message);
    // Sent first thing in the destructor: render contexts must be freed before the player.
    void aboutToBeDestroyed();

private:
    void drainEvents();
    void handleEvent(const mpv_event &event);
    void command(const QStringList &args);
    void setProperty(const char *name, const QString &value);
    void setBuffering(bool loading, bool forCache);

    mpv_handle *m_mpv = nullptr;
    qint64 m_positionMs = 0;
    qint64 m_durationMs = 0;
    qint64 m_bufferedMs = 0;
    bool m_paused = false;
    bool m_loading = false;
    bool m_buffering = false;
    bool m_endReached = false;
    bool m_awaitingRestart = false;
    bool m_hasVideo = false;
    int m_playlistPos = -1;
    double m_speed = 1.0;
    double m_volume = 1.0;
};

} // namespace halvane
