#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace halvane::test {

// Holds the threads that wait at it (a server's handlers, say) until it is released or their
// time is up; once released it holds no one.
class ReleaseGate
{
public:
    void hold(std::chrono::milliseconds upTo)
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait_for(lock, upTo, [this] { return m_released; });
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_released = false;
};

} // namespace halvane::test
