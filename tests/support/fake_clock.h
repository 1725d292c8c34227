/*
 * Keeps timers in a vector and runs their actions on the thread that moves the time. Clock and
 * handle share each entry, so a handle may outlive the firing, and destroying it earlier cancels
 * the timer. Nothing is locked, so all use belongs on one thread.
 */
#pragma once

#include "core/util/clock.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace halvane::test {

// A clock that stands still until advance(); due timers fire inside advance(), in due order,
// each with the clock set to its due time.
class FakeClock : public Clock
{
public:
    explicit FakeClock(qint64 startMs = 0)
        : m_nowMs(startMs)
    { }

    qint64 nowMs() const override { return m_nowMs; }

    std::unique_ptr<ClockTimer> startTimer(
        std::chrono::milliseconds delay, std::function<void()> action) override
    {
        auto entry = std::make_shared<Entry>();
        entry->dueMs = m_nowMs + delay.count();
        entry->order = m_nextOrder++;
        entry->action = std::move(action);
        m_entries.push_back(entry);
        return std::make_unique<Handle>(entry);
    }

    void advance(std::chrono::milliseconds by) { advanceTo(m_nowMs + by.count()); }

    void advanceTo(qint64 targetMs)
    {
        for (;;) {
            // Swept on each round, because the action just run may have cancelled other timers.
            std::erase_if(m_entries, [](const auto &e) { return e->cancelled; });
            auto next
                = std::min_element(m_entries.begin(), m_entries.end(), [](const auto &a, const auto &b) {
                      // Timers due at the same millisecond fire in the order they were started.
                      return a->dueMs != b->dueMs ? a->dueMs < b->dueMs : a->order < b->order;
                  });
            if (next == m_entries.end() || (*next)->dueMs > targetMs)
                break;
            const std::shared_ptr<Entry> entry = *next;
            // Removed before the action runs, since an action that starts a timer grows the vector
            // and would invalidate the iterator.
            m_entries.erase(next);
            // A negative delay gives a due time in the past; the maximum keeps the clock from
            // going back.
            m_nowMs = std::max(m_nowMs, entry->dueMs);
            entry->cancelled = true;
            const std::function<void()> action = std::move(entry->action);
            action();
        }
        // Example: at 100 with a timer due at 150, advance(100) fires it at 150; a 30 ms timer
        // started by its action fires at 180, and the clock ends at 200.
        m_nowMs = std::max(m_nowMs, targetMs);
    }

    std::size_t pendingTimers() const
    {
        return std::count_if(m_entries.begin(), m_entries.end(), [](const auto &e) { return !e->cancelled; });
    }

private:
    struct Entry
    {
        qint64 dueMs = 0;
        quint64 order = 0;
        bool cancelled = false;
        std::function<void()> action;
    };

    class Handle : public ClockTimer
    {
    public:
        explicit Handle(std::shared_ptr<Entry> entry)
            : m_entry(std::move(entry))
        { }
        ~Handle() override { cancel(); }
        void cancel() override { m_entry->cancelled = true; }

    private:
        std::shared_ptr<Entry> m_entry;
    };

    qint64 m_nowMs;
    quint64 m_nextOrder = 0;
    std::vector<std::shared_ptr<Entry>> m_entries;
};

} // namespace halvane::test
