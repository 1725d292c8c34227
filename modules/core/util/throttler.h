#pragma once

#include "core/util/clock.h"

#include <chrono>
#include <functional>
#include <memory>

namespace halvane {

// Runs an action at once when more than the interval has passed since the last run; otherwise
// schedules one trailing run a full interval later, replacing any pending one. A new Throttler
// counts its creation as its last run. Belongs to one thread; its timer fires there.
class Throttler
{
public:
    explicit Throttler(std::chrono::milliseconds interval, Clock &clock = systemClock());

    void run(std::function<void()> action);

    bool hasPendingRun() const { return m_pending != nullptr; }
    qint64 lastRunMs() const { return m_lastRunMs; }

private:
    std::chrono::milliseconds m_interval;
    Clock &m_clock;
    qint64 m_lastRunMs;
    std::unique_ptr<ClockTimer> m_pending;
};

} // namespace halvane
