#pragma once

#include "core/util/clock.h"

#include <chrono>
#include <functional>
#include <memory>

namespace halvane {

// One pending action at a time: each schedule() replaces the pending action and arms it to run
// after the delay. flush() runs the pending action now (a page being left), cancel() drops it.
class SettingsDebouncer
{
public:
    explicit SettingsDebouncer(
        std::chrono::milliseconds delay = std::chrono::seconds(1), Clock &clock = systemClock());

    void schedule(std::function<void()> action);
    void flush();
    void cancel();
    bool hasPending() const { return static_cast<bool>(m_action); }

private:
    std::chrono::milliseconds m_delay;
    Clock &m_clock;
    std::unique_ptr<ClockTimer> m_timer;
    std::function<void()> m_action;
};

} // namespace halvane
