/*
 * Runs asynchronous tasks under a cap on both running and waiting ones. New tasks join the back of
 * one deque, overflow leaves from the front and startNext takes from the back, so the newest
 * request goes first. When a running task ends, startNext is called again. No lock guards the
 * state: use it from one thread with an event loop.
 */
#include "shell/filebrowser/thumbnail_task_queue.h"

#include <QFutureWatcher>

namespace halvane {

ThumbnailTaskQueue::ThumbnailTaskQueue(int maxRunning, int maxWaiting)
    : m_maxRunning(maxRunning)
    , m_maxWaiting(maxWaiting)
{
}

ThumbnailTaskQueue &ThumbnailTaskQueue::instance()
{
    static ThumbnailTaskQueue queue;
    return queue;
}

QFuture<void> ThumbnailTaskQueue::enqueue(Task task)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    m_waiting.push_back({ std::move(task), promise });
    // With 5 running and 15 waiting, one more request makes 16, so the oldest fails with
    // ThumbnailTaskDropped.
    while (int(m_waiting.size()) > m_maxWaiting) {
        auto dropped = std::move(m_waiting.front());
        m_waiting.pop_front();
        dropped.promise->setException(std::make_exception_ptr(ThumbnailTaskDropped()));
        dropped.promise->finish();
    }
    startNext();
    return future;
}

void ThumbnailTaskQueue::startNext()
{
    while (m_running < m_maxRunning && !m_waiting.empty()) {
        auto next = std::move(m_waiting.back());
        m_waiting.pop_back();
        ++m_running;
        QFuture<void> work;
        try {
            work = next.task();
        } catch (...) {
            next.promise->setException(std::current_exception());
            next.promise->finish();
            --m_running;
            continue;
        }
        auto *watcher = new QFutureWatcher<void>(&m_watchers);
        QObject::connect(watcher, &QFutureWatcher<void>::finished, watcher, [this, watcher, promise = next.promise] {
            try {
                // The work is over by now, so this does not block; it rethrows the task's
                // exception.
                watcher->future().waitForFinished();
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
            watcher->deleteLater();
            --m_running;
            startNext();
        });
        // Set after connecting, or the signal of already finished work could be missed.
        watcher->setFuture(work);
    }
}

} // namespace halvane
