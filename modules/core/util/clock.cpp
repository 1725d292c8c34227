#include "core/util/clock.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

namespace halvane {

namespace {

// The timer fires through a context object, so deleting the handle (and with it the context)
// cancels it, even from inside the action.
class QtClockTimer : public ClockTimer
{
public:
    QtClockTimer(std::chrono::milliseconds delay, std::function<void()> action)
        : m_context(std::make_unique<QObject>())
    {
        QTimer::singleShot(delay, m_context.get(), std::move(action));
    }

    void cancel() override { m_context.reset(); }

private:
    std::unique_ptr<QObject> m_context;
};

class SystemClock : public Clock
{
public:
    qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }

    std::unique_ptr<ClockTimer> startTimer(
        std::chrono::milliseconds delay, std::function<void()> action) override
    {
        return std::make_unique<QtClockTimer>(delay, std::move(action));
    }
};

} // namespace

Clock &systemClock()
{
    static SystemClock clock;
    return clock;
}

} // namespace halvane
