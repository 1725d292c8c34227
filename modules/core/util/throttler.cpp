#include "core/util/throttler.h"

namespace halvane {

Throttler::Throttler(std::chrono::milliseconds interval, Clock &clock)
    : m_interval(interval)
    , m_clock(clock)
    , m_lastRunMs(clock.nowMs())
{ }

void Throttler::run(std::function<void()> action)
{
    m_pending.reset();
    const qint64 now = m_clock.nowMs();
    if (m_interval.count() < now - m_lastRunMs) {
        m_lastRunMs = now;
        action();
        return;
    }
    // The trailing run counts the call that scheduled it as the last run, not the time it fires.
    m_pending = m_clock.startTimer(m_interval, [this, now, action = std::move(action)] {
        m_pending.reset();
        m_lastRunMs = now;
        action();
    });
}

} // namespace halvane
