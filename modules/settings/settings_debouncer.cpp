#include "settings/settings_debouncer.h"

namespace halvane {

SettingsDebouncer::SettingsDebouncer(std::chrono::milliseconds delay, Clock &clock)
    : m_delay(delay)
    , m_clock(clock)
{ }

void SettingsDebouncer::schedule(std::function<void()> action)
{
    m_action = std::move(action);
    m_timer = m_clock.startTimer(m_delay, [this] { flush(); });
}

void SettingsDebouncer::flush()
{
    std::function<void()> action = std::move(m_action);
    m_action = nullptr;
    // The handle may be the one running this; keep it alive until the action is done.
    std::unique_ptr<ClockTimer> timer = std::move(m_timer);
    if (timer)
        timer->cancel();
    if (action)
        action();
}

void SettingsDebouncer::cancel()
{
    m_action = nullptr;
    m_timer.reset();
}

} // namespace halvane
