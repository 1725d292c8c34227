/*
 * Computes a jittered exponential wait from its arguments alone, leaving the random draw and the
 * sleep to separate calls.
 */
#include "s3/requests/retry_backoff.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <thread>

namespace halvane {

std::chrono::milliseconds backoffDelay(int failedAttempts, double u)
{
    constexpr double kBaseMs = 200;
    constexpr double kCapMs = 30000;
    // Two failures with u = 0.5 give 200 × 4 × 1 = 800 ms; a negative count acts as zero.
    const double ms = kBaseMs * std::pow(2.0, std::max(failedAttempts, 0)) * (1 + 0.25 * (2 * u - 1));
    return std::chrono::milliseconds(qint64(std::min(ms, kCapMs)));
}

std::chrono::milliseconds randomBackoffDelay(int failedAttempts)
{
    return backoffDelay(failedAttempts, QRandomGenerator::global()->generateDouble());
}

void sleepFor(std::chrono::milliseconds delay)
{
    std::this_thread::sleep_for(delay);
}

} // namespace halvane
