#pragma once

#include <QString>

#include <optional>
#include <random>
#include <vector>

namespace halvane {

// The loop button's cycle: off → all → one → off.
enum class LoopMode { Off, All, One };
LoopMode nextLoopMode(LoopMode mode);

// The playing order of a playlist: the list order, or a shuffle of it, and the neighbours of an
// item under a loop mode. Indices are list indices.
class PlaylistOrder
{
public:
    explicit PlaylistOrder(int count = 0);

    int count() const { return int(m_order.size()); }
    bool shuffled() const { return m_shuffled; }
    // A new shuffle order each time shuffle is switched on; the current item plays first.
    void setShuffled(bool on, std::optional<int> current = std::nullopt);
    void setShuffleSeed(unsigned seed) { m_random.seed(seed); }

    // Playing order as list indices.
    const std::vector<int> &order() const { return m_order; }
    int first() const;

    // None at the ends, except in "all", where the order wraps; in "one" the item is its own neighbour.
    std::optional<int> next(int current, LoopMode loop) const;
    std::optional<int> previous(int current, LoopMode loop) const;

    // Keep the order in step with the list: an item removed, or moved from one index to another.
    void removeAt(int index);
    void move(int from, int to);

private:
    std::optional<int> step(int current, LoopMode loop, int delta) const;
    void resetOrder();

    std::vector<int> m_order;
    bool m_shuffled = false;
    std::mt19937 m_random { std::random_device {}() };
};

// Where an item at index ends up after the item at from moved to to.
int indexAfterMove(int index, int from, int to);

// Where a dragged row lands: the drop index, less one when the row moves down.
int reorderTargetIndex(int from, int dropIndex);

// The remaining time as minutes and seconds, with hours only when there are any ("03:25", "1:03:25").
QString remainingTimeText(qint64 durationMs, qint64 positionMs);

// A duration written as "H:MM:SS.ffffff".
QString durationText(qint64 ms);

} // namespace halvane
