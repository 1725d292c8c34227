#pragma once

#include <QFuture>
#include <QObject>
#include <QPromise>

#include <deque>
#include <functional>
#include <memory>

namespace halvane {

// Thumbnail generations: a few at a time, the newest request first (the rows the user just
// scrolled to), and old waiting requests dropped so a fast scroll does not pile up work.
class ThumbnailTaskQueue
{
public:
    using Task = std::function<QFuture<void>()>;

    explicit ThumbnailTaskQueue(int maxRunning = 5, int maxWaiting = 15);
    static ThumbnailTaskQueue &instance();

    // The task's own future once it runs; fails with ThumbnailTaskDropped when dropped unrun.
    QFuture<void> enqueue(Task task);

    int running() const { return m_running; }
    int waiting() const { return int(m_waiting.size()); }

private:
    struct Waiting
    {
        Task task;
        std::shared_ptr<QPromise<void>> promise;
    };
    void startNext();

    int m_maxRunning;
    int m_maxWaiting;
    int m_running = 0;
    std::deque<Waiting> m_waiting; // oldest first
    // Owns the watchers of running tasks: a queue that goes takes their callbacks with it.
    QObject m_watchers;
};

struct ThumbnailTaskDropped : std::exception
{
    const char *what() const noexcept override { return "Thumbnail request dropped"; }
};

} // namespace halvane
