#pragma once

#include "core/util/clock.h"

#include <QEasingCurve>
#include <QObject>

#include <memory>

namespace halvane {

// The panel's opening: a value from 0 (closed) to 1 (open) that runs at 1 per 250 ms on the
// given clock, and the panel height of 0 to 300 px through an ease-out curve (cubic 0, 0, 0.58, 1).
// Driven by the clock's timers, so a fake clock steps it frame by frame in tests.
class TransfersPanelAnimation : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDurationMs = 250;
    static constexpr double kMaxHeight = 300;
    static constexpr std::chrono::milliseconds kFrame { 16 };

    explicit TransfersPanelAnimation(Clock &clock = systemClock(), QObject *parent = nullptr);
    ~TransfersPanelAnimation() override;

    double value() const { return m_value; }
    double height() const;
    bool isRunning() const { return m_timer != nullptr; }

    // Runs towards 1 (forward) or 0 (reverse) from wherever the value is.
    void forward() { runTo(1); }
    void reverse() { runTo(0); }
    // Stops any run and puts the value there (a drag).
    void setValue(double value);

Q_SIGNALS:
    void changed();

private:
    void runTo(double target);
    void scheduleStep();
    void step();

    Clock &m_clock;
    QEasingCurve m_curve;
    double m_value = 0;
    double m_from = 0;
    double m_target = 0;
    qint64 m_startMs = 0;
    std::unique_ptr<ClockTimer> m_timer;
};

} // namespace halvane
