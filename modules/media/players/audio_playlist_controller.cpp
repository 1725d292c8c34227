/*
 * Keeps a list of audio items, its play order and mpv's own playlist in step, and tells listeners
 * what is playing. Items are addressed by row, the play order lists rows, and m_playerOrder
 * mirrors mpv's playlist by holding the row at each player position. Commands turn a row into a
 * position before they reach the player, and the player's position reports are turned back into
 * rows. Each edit of the list must therefore update the mirror, the current row and the pending
 * row together.
 */
#include "media/players/audio_playlist_controller.h"

#include "media/players/mpv_player.h"

#include <QStringList>

#include <algorithm>

namespace halvane {

AudioPlaylistController::AudioPlaylistController(MpvPlayer *player, QObject *parent)
    : QObject(parent)
    , m_player(player)
{
    connect(m_player, &MpvPlayer::reachedEnd, this, &AudioPlaylistController::onEndReached);
    connect(m_player, &MpvPlayer::playlistPositionChanged, this, &AudioPlaylistController::onPlaylistPosition);
}

void AudioPlaylistController::setItems(const QList<AudioPlaylistItem> &items)
{
    m_items = items;
    m_order = PlaylistOrder(int(items.size()));
    // The sources below are sent in row order, so the mirror is right only because a fresh order
    // lists the rows in sequence.
    m_playerOrder = m_order.order();
    m_current.reset();
    m_pendingPlay.reset();
    m_completed = false;
    QStringList sources;
    for (const AudioPlaylistItem &item : items)
        sources.append(item.source);
    m_player->setPlaylist(sources);
    // The loop mode outlives the old list, so it is sent again for the new one.
    applyLoop();
    Q_EMIT itemsChanged();
    if (!m_items.isEmpty())
        play(m_order.first());
}

std::optional<AudioPlaylistItem> AudioPlaylistController::currentItem() const
{
    if (!m_current)
        return std::nullopt;
    return m_items.value(*m_current);
}

bool AudioPlaylistController::hasNext() const
{
    return m_current && m_order.next(*m_current, m_loop).has_value();
}

bool AudioPlaylistController::hasPrevious() const
{
    return m_current && m_order.previous(*m_current, m_loop).has_value();
}

int AudioPlaylistController::playerPosition(int index) const
{
    // Linear search of the mirror; -1 means the player has no entry for that row.
    const auto it = std::find(m_playerOrder.begin(), m_playerOrder.end(), index);
    return it == m_playerOrder.end() ? -1 : int(it - m_playerOrder.begin());
}

void AudioPlaylistController::play(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_current = index;
    // Set before the player is called, so that a position report arriving during the call is
    // already checked against it.
    m_pendingPlay = index;
    m_completed = false;
    m_player->playIndex(playerPosition(index));
    Q_EMIT currentChanged();
    Q_EMIT stateChanged();
}

void AudioPlaylistController::next()
{
    if (m_current)
        if (const auto to = m_order.next(*m_current, m_loop))
            play(*to);
}

void AudioPlaylistController::previous()
{
    if (m_current)
        if (const auto to = m_order.previous(*m_current, m_loop))
            play(*to);
}

void AudioPlaylistController::replay()
{
    // Starts at the head of the play order, which need not be row 0 when shuffled.
    if (!m_items.isEmpty())
        play(m_order.first());
}

void AudioPlaylistController::applyLoop()
{
    // Both flags go out each time, so leaving one mode also switches its flag off.
    m_player->setLoop(m_loop == LoopMode::All, m_loop == LoopMode::One);
}

void AudioPlaylistController::cycleLoopMode()
{
    m_loop = nextLoopMode(m_loop);
    applyLoop();
    Q_EMIT stateChanged();
}

void AudioPlaylistController::toggleShuffle()
{
    m_order.setShuffled(!m_order.shuffled(), m_current);
    syncPlayerOrder();
    Q_EMIT stateChanged();
}

void AudioPlaylistController::syncPlayerOrder()
{
    // Turns the player's order into the target with single moves, repeating each in the mirror.
    // From [0,1,2,3] to [2,0,3,1]: row 2 moves from position 2 to 0, giving [2,0,1,3], then row 3
    // moves from 3 to 2, and the rest already fits.
    const std::vector<int> &target = m_order.order();
    for (int t = 0; t < int(target.size()); ++t) {
        const int at = playerPosition(target[t]);
        if (at == t || at < 0)
            continue;
        // Everything before t is in place, so the entry comes from further down and lands at t.
        m_player->moveEntry(at, t);
        const int item = m_playerOrder[at];
        m_playerOrder.erase(m_playerOrder.begin() + at);
        m_playerOrder.insert(m_playerOrder.begin() + t, item);
    }
}

void AudioPlaylistController::onPlaylistPosition(int position)
{
    if (position < 0 || position >= int(m_playerOrder.size()))
        return;
    const int item = m_playerOrder[position];
    // Until the player reports the requested item, other positions are leftovers from before the
    // request and must not change the current item.
    if (m_pendingPlay) {
        if (*m_pendingPlay == item)
            m_pendingPlay.reset();
        return;
    }
    if (m_current && *m_current == item)
        return; // our own play(), or the playlist rearranged around the playing item
    // mpv moved on by itself: the item left has finished.
    if (m_current)
        Q_EMIT notice(QStringLiteral("Finished playing ") + m_items.value(*m_current).title);
    m_current = item;
    m_completed = false;
    Q_EMIT currentChanged();
    Q_EMIT stateChanged();
}

void AudioPlaylistController::onEndReached()
{
    // m_completed keeps a repeated end report from announcing the same item twice; play() clears
    // it.
    if (!m_current || m_completed)
        return;
    Q_EMIT notice(QStringLiteral("Finished playing ") + m_items.value(*m_current).title);
    m_completed = true;
    Q_EMIT stateChanged();
}

void AudioPlaylistController::removeItem(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    // Looked up before the rows are renumbered, while the mirror still holds the old ones.
    const int at = playerPosition(index);
    m_items.removeAt(index);
    m_order.removeAt(index);
    if (at >= 0) {
        m_player->removeAt(at);
        m_playerOrder.erase(m_playerOrder.begin() + at);
    }
    // Rows after the removed one slide up. Removing row 0 from a mirror of [2,0,1] leaves [2,1],
    // which becomes [1,0]. This has to precede play() below, which searches the mirror by new row.
    for (int &i : m_playerOrder)
        if (i > index)
            --i;
    if (m_pendingPlay) {
        if (*m_pendingPlay == index)
            m_pendingPlay.reset();
        else if (*m_pendingPlay > index)
            m_pendingPlay = *m_pendingPlay - 1;
    }
    if (m_current) {
        if (*m_current == index) {
            // The playing item is gone: the one that took its row plays, if any.
            m_current.reset();
            // When the last row was removed, nothing takes its place and no item is current.
            if (index < m_items.size())
                play(index);
        } else if (*m_current > index) {
            m_current = *m_current - 1;
        }
    }
    Q_EMIT itemsChanged();
    Q_EMIT currentChanged();
    Q_EMIT stateChanged();
}

void AudioPlaylistController::moveItem(int from, int dropIndex)
{
    const int to = reorderTargetIndex(from, dropIndex);
    if (from < 0 || from >= m_items.size() || to < 0 || to >= m_items.size() || to == from)
        return;
    m_items.move(from, to);
    m_order.move(from, to);
    // The mirror first takes the new row numbers, without any change in the player, because
    // syncPlayerOrder() compares it with an order that already uses them. Moving row 0 to 2 of
    // three turns [0,1,2] into [2,0,1].
    for (int &i : m_playerOrder)
        i = indexAfterMove(i, from, to);
    syncPlayerOrder();
    if (m_current)
        m_current = indexAfterMove(*m_current, from, to);
    if (m_pendingPlay)
        m_pendingPlay = indexAfterMove(*m_pendingPlay, from, to);
    Q_EMIT itemsChanged();
    Q_EMIT currentChanged();
    Q_EMIT stateChanged();
}

} // namespace halvane
