#pragma once

#include "media/players/audio_playlist_sources.h"
#include "media/players/playlist_order.h"

#include <QObject>

#include <optional>

namespace halvane {

class MpvPlayer;

// The playlist player's behaviour over one MpvPlayer: the playing order with shuffle and loop,
// moving on at the end of an item, removing and reordering items, and the "Finished playing"
// notices. The player holds each item at its end; this decides what plays next.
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

    MpvPlayer *m_player;
    QList<AudioPlaylistItem> m_items;
    PlaylistOrder m_order;
    std::optional<int> m_current;
    LoopMode m_loop = LoopMode::Off;
    bool m_completed = false;
};

} // namespace halvane
