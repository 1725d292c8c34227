/*
 * Wraps one libmpv handle in a QObject. Requests go down as mpv commands and property writes;
 * answers come back as events, which drainEvents takes from mpv's queue and handleEvent turns into
 * cached state and signals. setPaused, setSpeed and setVolume leave the cached values alone, so
 * the getters change only once mpv reports back. playIndex and seekTo raise m_awaitingRestart, and
 * until mpv announces a playback restart, reports of reaching the end are ignored.
 */
#include "media/players/mpv_player.h"

#include "core/logging/logger.h"
#include "media/players/media_player_library.h"
#include "media/players/mpv_log_text.h"

#include <mpv/client.h>

#include <QMetaObject>
#include <QMutex>
#include <QPointer>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace halvane {

namespace {

// Ids given to mpv_observe_property and returned in reply_userdata, where handleEvent switches on
// them. A new property needs an id here, an observe call in the constructor and a case there.
enum Observed : uint64_t {
    kTimePos = 1,
    kDuration,
    kCacheTime,
    kPause,
    kPausedForCache,
    kEofReached,
    kPlaylistPos,
    kSpeed,
    kVolume,
    kVideoFormat,
    kSeeking,
};

QMutex g_outputsMutex;
MpvPlayer::Outputs g_outputs;

// Seconds to whole milliseconds, rounded: 2.5 gives 2500. NaN and infinity give 0, since llround
// has no defined result for them.
qint64 toMs(double seconds)
{
    return std::isfinite(seconds) ? qint64(std::llround(seconds * 1000.0)) : 0;
}

Logger &log()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

} // namespace

void MpvPlayer::setDefaultOutputs(const Outputs &outputs)
{
    QMutexLocker lock(&g_outputsMutex);
    g_outputs = outputs;
}

MpvPlayer::Outputs MpvPlayer::defaultOutputs()
{
    QMutexLocker lock(&g_outputsMutex);
    return g_outputs;
}

MpvPlayer::MpvPlayer(QObject *parent)
    : MpvPlayer(defaultOutputs(), parent)
{
}

MpvPlayer::MpvPlayer(const Outputs &outputs, QObject *parent)
    : QObject(parent)
{
    // Has to come before mpv_create, which depends on the locale set there. A version mismatch
    // throws here, while there is no handle to release yet.
    initMediaPlayerLibrary();
    m_mpv = mpv_create();
    if (!m_mpv)
        throw std::runtime_error("The media player could not be created");

    auto option = [this](const char *name, const QByteArray &value) {
        mpv_set_option_string(m_mpv, name, value.constData());
    };
    // Nothing of the user's mpv set-up (config, scripts, youtube-dl hooks) runs inside us, and mpv
    // writes nothing to the terminal: its messages come to us and are cleaned first.
    option("config", "no");
    option("load-scripts", "no");
    option("ytdl", "no");
    option("terminal", "no");
    option("msg-level", "all=no");
    option("input-default-bindings", "no");
    option("input-vo-keyboard", "no");
    option("osc", "no");
    // Keeps the core running with no file loaded, as it is between construction and the first
    // playIndex, and after the stop in setPlaylist.
    option("idle", "yes");
    // The last file stays at its end (paused) instead of closing, so it can be replayed.
    option("keep-open", "yes");
    option("vo", outputs.video.toUtf8());
    if (!outputs.audio.isEmpty())
        option("ao", outputs.audio.toUtf8());
    if (mpv_initialize(m_mpv) < 0) {
        // The destructor does not run for an object whose constructor throws, so the handle has to
        // be released here.
        mpv_terminate_destroy(m_mpv);
        m_mpv = nullptr;
        throw std::runtime_error("The media player could not be started");
    }
    mpv_request_log_messages(m_mpv, "warn");

    // The format asked for here decides which type handleEvent may read from the event's data, so
    // the two have to change together. mpv also sends one first report for each observed property,
    // which fills in the cached values.
    mpv_observe_property(m_mpv, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, kDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, kCacheTime, "demuxer-cache-time", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, kPause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(m_mpv, kPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv_observe_property(m_mpv, kEofReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(m_mpv, kPlaylistPos, "playlist-pos", MPV_FORMAT_INT64);
    mpv_observe_property(m_mpv, kSpeed, "speed", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, kVolume, "volume", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, kVideoFormat, "video-format", MPV_FORMAT_STRING);
    mpv_observe_property(m_mpv, kSeeking, "seeking", MPV_FORMAT_FLAG);

    // Called on mpv's threads: hop to ours. A queued call to a destroyed player is dropped.
    mpv_set_wakeup_callback(
        m_mpv,
        [](void *self) {
            // mpv forbids calls into its API from this callback, so it only queues the draining.
            QMetaObject::invokeMethod(static_cast<MpvPlayer *>(self), &MpvPlayer::drainEvents, Qt::QueuedConnection);
        },
        this);
}

MpvPlayer::~MpvPlayer()
{
    Q_EMIT aboutToBeDestroyed();
    if (m_mpv) {
        // Detaches the callback first, so that events raised during shutdown queue no more calls
        // on an object being destroyed.
        mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
        mpv_terminate_destroy(m_mpv);
    }
}

void MpvPlayer::command(const QStringList &args)
{
    // Owns the UTF-8 text that argv points into, so it has to outlive the mpv_command call. mpv
    // finds the end of the arguments by the closing null pointer.
    std::vector<QByteArray> bytes;
    bytes.reserve(args.size());
    for (const QString &arg : args)
        bytes.push_back(arg.toUtf8());
    std::vector<const char *> argv;
    for (const QByteArray &b : bytes)
        argv.push_back(b.constData());
    argv.push_back(nullptr);
    const int rc = mpv_command(m_mpv, argv.data());
    // Logs the command name alone; the other arguments can hold a source URL with its query.
    if (rc < 0)
        log().warning(QStringLiteral("Media player command failed: ") + args.value(0), QString::fromUtf8(mpv_error_string(rc)));
}

void MpvPlayer::setProperty(const char *name, const QString &value)
{
    mpv_set_property_string(m_mpv, name, value.toUtf8().constData());
}

void MpvPlayer::setUserAgent(const QString &userAgent)
{
    setProperty("user-agent", userAgent);
}

void MpvPlayer::open(const QString &source)
{
    setPlaylist({ source });
    playIndex(0);
}

void MpvPlayer::setPlaylist(const QStringList &sources)
{
    // Stopping comes first because playlist-clear spares the entry being played. The append mode
    // then adds files without starting any of them.
    command({ QStringLiteral("stop") });
    command({ QStringLiteral("playlist-clear") });
    for (const QString &source : sources)
        command({ QStringLiteral("loadfile"), source, QStringLiteral("append") });
}

void MpvPlayer::playIndex(int index)
{
    // The flags change before the command goes out, so an end report still queued from the
    // previous file is not taken for the new one's. Loading is shown at once, without waiting for
    // mpv's start event. Unpausing is needed because keep-open leaves the player paused at the end
    // of the last file.
    m_endReached = false;
    m_awaitingRestart = true;
    setBuffering(true, m_buffering);
    setPaused(false);
    command({ QStringLiteral("playlist-play-index"), QString::number(index) });
}

void MpvPlayer::removeAt(int index)
{
    command({ QStringLiteral("playlist-remove"), QString::number(index) });
}

void MpvPlayer::moveEntry(int from, int before)
{
    // The target is counted before the move: in a, b, c, moving 0 to 2 gives b, a, c, so the entry
    // ends at 1. Passing the entry count moves it to the end.
    command({ QStringLiteral("playlist-move"), QString::number(from), QString::number(before) });
}

void MpvPlayer::setLoop(bool playlist, bool file)
{
    // Both properties are written on each call, so no repeat setting from an earlier mode lingers.
    setProperty("loop-playlist", playlist ? QStringLiteral("inf") : QStringLiteral("no"));
    setProperty("loop-file", file ? QStringLiteral("inf") : QStringLiteral("no"));
}

void MpvPlayer::setPaused(bool paused)
{
    int flag = paused ? 1 : 0;
    mpv_set_property(m_mpv, "pause", MPV_FORMAT_FLAG, &flag);
}

void MpvPlayer::seekTo(qint64 ms)
{
    m_endReached = false;
    m_awaitingRestart = true;
    // mpv takes seconds: 83456 ms is sent as "83.456", and a negative time becomes "0.000".
    command({ QStringLiteral("seek"), QString::number(double(qMax<qint64>(ms, 0)) / 1000.0, 'f', 3), QStringLiteral("absolute+exact") });
}

void MpvPlayer::seekBy(double seconds)
{
    command({ QStringLiteral("seek"), QString::number(seconds, 'f', 3), QStringLiteral("relative") });
}

void MpvPlayer::setSpeed(double speed)
{
    mpv_set_property(m_mpv, "speed", MPV_FORMAT_DOUBLE, &speed);
}

void MpvPlayer::setVolume(double volume)
{
    // mpv counts volume in percent: 0.35 becomes 35, and 1.4 is held to 100. The kVolume case
    // divides by 100 on the way back.
    double percent = qBound(0.0, volume, 1.0) * 100.0;
    mpv_set_property(m_mpv, "volume", MPV_FORMAT_DOUBLE, &percent);
}

void MpvPlayer::setBuffering(bool loading, bool forCache)
{
    // Two causes share one visible state, so a caller changing one passes the other's present
    // value. The signal follows the combination: when loading ends while the cache is still
    // filling, buffering() stays true and nothing is emitted.
    const bool before = buffering();
    m_loading = loading;
    m_buffering = forCache;
    if (before != buffering())
        Q_EMIT bufferingChanged(buffering());
}

void MpvPlayer::drainEvents()
{
    // One wake-up can stand for several events, so this reads until the queue is empty. The zero
    // timeout keeps the UI thread from waiting, and each event is handled at once because its data
    // is valid only until the next mpv_wait_event.
    while (m_mpv) {
        const mpv_event *event = mpv_wait_event(m_mpv, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
}

void MpvPlayer::handleEvent(const mpv_event &event)
{
    switch (event.event_id) {
    case MPV_EVENT_LOG_MESSAGE: {
        const auto *msg = static_cast<const mpv_event_log_message *>(event.data);
        const QString text = stripUrlQueries(QString::fromUtf8(msg->text).trimmed());
        // Both values go into one arg() call, so a "%1" inside mpv's own text is not taken for a
        // placeholder.
        log().warning(QStringLiteral("Media player [%1]: %2").arg(QString::fromUtf8(msg->prefix), text));
        break;
    }
    case MPV_EVENT_START_FILE:
        // Also covers files mpv starts by itself, which do not pass through playIndex.
        m_endReached = false;
        setBuffering(true, m_buffering);
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        // The new file or seek position is now playing, so end reports count again.
        m_awaitingRestart = false;
        break;
    case MPV_EVENT_FILE_LOADED:
        setBuffering(false, m_buffering);
        Q_EMIT fileLoaded();
        break;
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(event.data);
        if (end->reason == MPV_END_FILE_REASON_ERROR) {
            // A file that failed sends no file-loaded event, so both causes of buffering are
            // cleared here.
            setBuffering(false, false);
            Q_EMIT playbackError(QString::fromUtf8(mpv_error_string(end->error)));
        }
        break;
    }
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto *prop = static_cast<const mpv_event_property *>(event.data);
        // A property without a value arrives with format NONE and no data; d is then 0.0 and flag
        // false. The cases that test has keep their last value instead.
        const bool has = prop->format != MPV_FORMAT_NONE && prop->data;
        const double d = has && prop->format == MPV_FORMAT_DOUBLE ? *static_cast<double *>(prop->data) : 0.0;
        const bool flag = has && prop->format == MPV_FORMAT_FLAG && *static_cast<int *>(prop->data) != 0;
        switch (event.reply_userdata) {
        case kTimePos:
            if (has) {
                m_positionMs = toMs(d);
                Q_EMIT positionChanged(m_positionMs);
            }
            break;
        case kDuration:
            m_durationMs = has ? toMs(d) : 0;
            Q_EMIT durationChanged(m_durationMs);
            break;
        case kCacheTime:
            m_bufferedMs = has ? toMs(d) : 0;
            Q_EMIT bufferedChanged(m_bufferedMs);
            break;
        case kPause:
            m_paused = flag;
            Q_EMIT pausedChanged(m_paused);
            break;
        case kPausedForCache:
            setBuffering(m_loading, flag);
            break;
        case kSeeking:
            break;
        case kEofReached:
            // An end reported before the new file or seek took effect belongs to what came before.
            if (!flag)
                m_endReached = false;
            else if (!m_awaitingRestart && !m_endReached) {
                // Set before the signal, so a slot that asks endReached() gets true, and a
                // repeated report emits nothing.
                m_endReached = true;
                Q_EMIT reachedEnd();
            }
            break;
        case kPlaylistPos: {
            // The value now, not the one queued: the playlist may have been rearranged since.
            int64_t pos = -1;
            // A failed read counts as -1, the value m_playlistPos starts with.
            if (mpv_get_property(m_mpv, "playlist-pos", MPV_FORMAT_INT64, &pos) < 0)
                pos = -1;
            m_playlistPos = int(pos);
            Q_EMIT playlistPositionChanged(m_playlistPos);
            break;
        }
        case kSpeed:
            if (has) {
                m_speed = d;
                Q_EMIT speedChanged(m_speed);
            }
            break;
        case kVolume:
            if (has) {
                m_volume = d / 100.0;
                Q_EMIT volumeChanged(m_volume);
            }
            break;
        case kVideoFormat:
            // Only whether a format is reported matters, not which one; it clears when the
            // property loses its value.
            m_hasVideo = has && prop->format == MPV_FORMAT_STRING;
            break;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
}

} // namespace halvane
