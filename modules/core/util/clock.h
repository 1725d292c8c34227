#pragma once

#include <QtGlobal>

#include <chrono>
#include <functional>
#include <memory>

namespace halvane {

// A pending one-shot timer; destroying the handle or cancel() stops it.
class ClockTimer
{
public:
    virtual ~ClockTimer() = default;
    virtual void cancel() = 0;
};

// Wall time and one-shot timers, injectable so that timelines can be tested without sleeping.
class Clock
{
public:
    virtual ~Clock() = default;

    // Whole milliseconds since the epoch.
    virtual qint64 nowMs() const = 0;
    // Runs the action once after the delay, on the calling thread's event loop. Destroying the
    // returned handle from inside the action is allowed.
    virtual std::unique_ptr<ClockTimer> startTimer(
        std::chrono::milliseconds delay, std::function<void()> action)
        = 0;
};

// The system clock with Qt timers.
Clock &systemClock();

} // namespace halvane
