#include "media/players/audio_playlist_controller.h"

#include "media/players/mpv_player.h"

#include <QStringList>

namespace halvane {

AudioPlaylistController::AudioPlaylistController(MpvPlayer *player, QObject *parent)
    : QObject(parent)
    , m_player(player)
{
    connect(m_player, &MpvPlayer::reachedEnd, this, &AudioPlaylistController::onEndReached);
}

void AudioPlaylistController::setItems(const QList<AudioPlaylistItem> &items)
{
    m_items = items;
    m_order = PlaylistOrder(int(items.size()));
    m_current.reset();
    m_completed = false;
    QStringList sources;
    for (const AudioPlaylistItem &item : items)
        sources.append(item.source);
    m_player->setPlaylist(sources);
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

void AudioPlaylistController::play(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_current = index;
    m_completed = false;
    m_player->playIndex(index);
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
    if (!m_items.isEmpty())
        play(m_order.first());
}

void AudioPlaylistController::cycleLoopMode()
{
    m_loop = nextLoopMode(m_loop);
    Q_EMIT stateChanged();
}

void AudioPlaylistController::toggleShuffle()
{
    m_order.setShuffled(!m_order.shuffled(), m_current);
    Q_EMIT stateChanged();
}

void AudioPlaylistController::onEndReached()
{
    if (!m_current)
        return;
    const AudioPlaylistItem finished = m_items.value(*m_current);
    if (m_loop == LoopMode::One) {
        m_player->seekTo(0);
        m_player->setPaused(false);
        return;
    }
    Q_EMIT notice(QStringLiteral("Finished playing ") + finished.title);
    if (const auto to = m_order.next(*m_current, m_loop)) {
        play(*to);
        return;
    }
    m_completed = true;
    Q_EMIT stateChanged();
}

void AudioPlaylistController::removeItem(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_items.removeAt(index);
    m_order.removeAt(index);
    m_player->removeAt(index);
    if (m_current) {
        if (*m_current == index) {
            // The item that played is gone: the next one in its place plays, if any.
            m_current.reset();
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
    m_player->move(from, to);
    if (m_current) {
        int c = *m_current;
        if (c == from)
            c = to;
        else if (from < c && c <= to)
            --c;
        else if (to <= c && c < from)
            ++c;
        m_current = c;
    }
    Q_EMIT itemsChanged();
    Q_EMIT currentChanged();
}

} // namespace halvane
