#pragma once

#include <chrono>
#include <functional>

namespace halvane {

// The wait before a further attempt: 200 ms × 2^n, spread by ±25 % with u in [0, 1), at most
// 30 s; n is the number of attempts that failed so far.
std::chrono::milliseconds backoffDelay(int failedAttempts, double u);
// The same with u drawn at random.
std::chrono::milliseconds randomBackoffDelay(int failedAttempts);

// Blocks the calling thread for the wait; tests inject one that records instead of sleeping.
using RetrySleeper = std::function<void(std::chrono::milliseconds)>;
void sleepFor(std::chrono::milliseconds delay);

} // namespace halvane
