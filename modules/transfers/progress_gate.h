#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <limits>

namespace halvane {

// Lets a progress report through at most once per interval, so a fast transfer does not flood
// the UI thread with one queued update per received block. The first report always passes.
class ProgressGate
{
public:
    static constexpr std::chrono::milliseconds kInterval { 150 };

    bool pass()
    {
        const qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch())
                               .count();
        qint64 last = m_lastMs.load();
        if (last != kNever && now - last < kInterval.count())
            return false;
        return m_lastMs.compare_exchange_strong(last, now);
    }

private:
    static constexpr qint64 kNever = std::numeric_limits<qint64>::min();
    std::atomic<qint64> m_lastMs { kNever };
};

} // namespace halvane
