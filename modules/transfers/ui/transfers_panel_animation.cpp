/*
 * Turns elapsed clock time into the panel's opening value. runTo() notes where and when a run
 * begins, scheduleStep() asks for a single timer, and step() works out the value from the start
 * time, so late frames do not lengthen the run, and either schedules again or ends.
 */
#include "transfers/ui/transfers_panel_animation.h"

#include <QPointF>

#include <algorithm>
#include <cmath>

namespace halvane {

TransfersPanelAnimation::TransfersPanelAnimation(Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_curve(QEasingCurve::BezierSpline)
{
    m_curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
}

TransfersPanelAnimation::~TransfersPanelAnimation() = default;

double TransfersPanelAnimation::height() const
{
    return kMaxHeight * m_curve.valueForProgress(std::clamp(m_value, 0.0, 1.0));
}

void TransfersPanelAnimation::setValue(double value)
{
    m_timer.reset();
    value = std::clamp(value, 0.0, 1.0);
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT changed();
}

void TransfersPanelAnimation::runTo(double target)
{
    m_target = target;
    m_from = m_value;
    m_startMs = m_clock.nowMs();
    m_timer.reset();
    if (m_value == target)
        return;
    scheduleStep();
}

void TransfersPanelAnimation::scheduleStep()
{
    // Frames of 16 ms, the last one exactly at the end of the run.
    const qint64 endMs = m_startMs + qint64(std::ceil(std::abs(m_target - m_from) * kDurationMs));
    // A run from 0.5 to 1 lasts 125 ms: with 13 ms left the delay is 13, not 16. A step that comes
    // late still gets at least 1 ms.
    const qint64 delay = std::clamp<qint64>(endMs - m_clock.nowMs(), 1, kFrame.count());
    m_timer = m_clock.startTimer(std::chrono::milliseconds(delay), [this] { step(); });
}

void TransfersPanelAnimation::step()
{
    // The whole way takes 250 ms; a run from half way takes half of it.
    const double moved = double(m_clock.nowMs() - m_startMs) / kDurationMs;
    const double next
        = m_target > m_from ? std::min(m_target, m_from + moved) : std::max(m_target, m_from - moved);
    m_value = next;
    if (next == m_target)
        m_timer.reset();
    else
        scheduleStep();
    // Emitted after the timer is settled, so a slot that asks isRunning() gets the new state.
    Q_EMIT changed();
}

} // namespace halvane
