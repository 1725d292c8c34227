/*
 * Keeps the playing order as a permutation of list indices, and finds neighbours by position in it
 * through step(). Removals and moves renumber the stored indices, so a shuffle survives edits to
 * the list. The free functions do the index arithmetic of a drag and write times as text.
 */
#include "media/players/playlist_order.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>

namespace halvane {

LoopMode nextLoopMode(LoopMode mode)
{
    switch (mode) {
    case LoopMode::Off:
        return LoopMode::All;
    case LoopMode::All:
        return LoopMode::One;
    case LoopMode::One:
        return LoopMode::Off;
    }
    return LoopMode::Off;
}

PlaylistOrder::PlaylistOrder(int count)
{
    m_order.resize(std::max(count, 0));
    resetOrder();
}

void PlaylistOrder::resetOrder()
{
    for (int i = 0; i < count(); ++i)
        m_order[i] = i;
}

void PlaylistOrder::setShuffled(bool on, std::optional<int> current)
{
    m_shuffled = on;
    resetOrder();
    if (!on)
        return;
    std::shuffle(m_order.begin(), m_order.end(), m_random);
    // Pulls the current item to the front and shifts those before it by one: 3,1,0,2 with current
    // 0 becomes 0,3,1,2.
    if (current) {
        const auto it = std::find(m_order.begin(), m_order.end(), *current);
        if (it != m_order.end())
            std::rotate(m_order.begin(), it, it + 1);
    }
}

int PlaylistOrder::first() const
{
    return m_order.empty() ? -1 : m_order.front();
}

std::optional<int> PlaylistOrder::step(int current, LoopMode loop, int delta) const
{
    const auto it = std::find(m_order.begin(), m_order.end(), current);
    if (it == m_order.end())
        return std::nullopt;
    if (loop == LoopMode::One)
        return current;
    // In the order 2,0,3,1, next from 1 gives position 4, which wraps to (4+4)%4 = 0, item 2.
    // Previous from 2 gives -1, which wraps to 3, item 1; adding count() keeps the remainder from
    // going negative.
    const int at = int(it - m_order.begin()) + delta;
    if (at >= 0 && at < count())
        return m_order[at];
    if (loop == LoopMode::All)
        return m_order[(at + count()) % count()];
    return std::nullopt;
}

std::optional<int> PlaylistOrder::next(int current, LoopMode loop) const
{
    return step(current, loop, 1);
}

std::optional<int> PlaylistOrder::previous(int current, LoopMode loop) const
{
    return step(current, loop, -1);
}

// Later list items slide down by one, so their numbers must too: removing 1 from 2,0,3,1 leaves
// 1,0,2.
void PlaylistOrder::removeAt(int index)
{
    const auto it = std::find(m_order.begin(), m_order.end(), index);
    if (it == m_order.end())
        return;
    m_order.erase(it);
    for (int &i : m_order)
        if (i > index)
            --i;
}

int indexAfterMove(int index, int from, int to)
{
    if (index == from)
        return to;
    if (from < to && index > from && index <= to)
        return index - 1;
    if (from > to && index >= to && index < from)
        return index + 1;
    return index;
}

void PlaylistOrder::move(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= count() || to >= count())
        return;
    // Without shuffle the playing order is the list order, whatever moved.
    if (!m_shuffled)
        return;
    // Items keep their turn and only their numbers change: moving 0 to 2 turns 2,0,3,1 into
    // 1,2,3,0.
    for (int &i : m_order)
        i = indexAfterMove(i, from, to);
}

// The drop index counts the dragged row as still in place: row 1 dropped at 3 lands at 2, row 3
// dropped at 1 lands at 1.
int reorderTargetIndex(int from, int dropIndex)
{
    return dropIndex > from ? dropIndex - 1 : dropIndex;
}

QString durationText(qint64 ms)
{
    const bool negative = ms < 0;
    const qint64 us = std::llabs(ms) * 1000;
    const qint64 hours = us / 3600000000LL;
    const qint64 minutes = us / 60000000LL % 60;
    const qint64 seconds = us / 1000000LL % 60;
    const qint64 fraction = us % 1000000LL;
    return QStringLiteral("%1%2:%3:%4.%5")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(fraction, 6, 10, QLatin1Char('0'));
}

// 205000 ms left is "0:03:25.000000"; the hours group needs a nonzero digit, so the match starts
// later and gives "03:25".
QString remainingTimeText(qint64 durationMs, qint64 positionMs)
{
    static const QRegularExpression pattern(QStringLiteral(R"(((^0*[1-9]\d*:)?\d{2}:\d{2})\.\d+$)"));
    const QString text = durationText(durationMs - positionMs);
    const auto match = pattern.match(text);
    return match.hasMatch() ? match.captured(1) : text;
}

} // namespace halvane
