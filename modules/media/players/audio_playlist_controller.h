#pragma once

#include "media/players/audio_playlist_sources.h"
#include "media/players/playlist_order.h"

#include <QObject>

#include <optional>

namespace halvane {

class MpvPlayer;

// The playlist player's behaviour over one MpvPlayer: the playing order with shuffle and loop,
// removing and reordering items, and the "Finished playing" notices. mpv's own playlist is kept
// in playing order, so mpv moves from one item to the next by itself, without a gap.
class AudioPlaylistController : public QObject
{
    Q_OBJECT

public:
    AudioPlaylistController(MpvPlayer *player, QObject *parent = nullptr);

    void setItems(const QList<AudioPlaylistItem> &items);
    const QList<AudioPlaylistItem> &items() const { return m_items; }
    std::optional<int> currentIndex() const { return m_current; }
    std::optional<AudioPlaylistItem> currentItem() const;
    bool completed() const { return m_completed; }
    LoopMode loopMode() const { return m_loop; }
    bool shuffled() const { return m_order.shuffled(); }
    PlaylistOrder &order() { return m_order; }

    bool hasNext() const;
    bool hasPrevious() const;

    void play(int index);
    void next();
    void previous();
    // After completion: the first item of the playing order from its start.
    void replay();
    void cycleLoopMode();
    void toggleShuffle();
    void removeItem(int index);
    // A row dragged from one index and dropped at another.
    void moveItem(int from, int dropIndex);

Q_SIGNALS:
    void itemsChanged();
    void currentChanged();
    void stateChanged();
    // "Finished playing " + the item's title, shown for a second.
    void notice(const QString &text);

private:
    void onEndReached();
    void onPlaylistPosition(int position);
    // Rearranges mpv's playlist into the playing order with moves; the playing entry keeps playing.
    void syncPlayerOrder();
    void applyLoop();
    int playerPosition(int index) const;

    MpvPlayer *m_player;
    QList<AudioPlaylistItem> m_items;
    PlaylistOrder m_order;
    // The item (list index) at each position of mpv's playlist.
    std::vector<int> m_playerOrder;
    std::optional<int> m_current;
    // The item play() asked for, until mpv reports it playing; positions before that are stale.
    std::optional<int> m_pendingPlay;
    LoopMode m_loop = LoopMode::Off;
    bool m_completed = false;
};

} // namespace halvane
