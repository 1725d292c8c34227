#pragma once

#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>

namespace halvane {

// Waits for a future on the calling thread while its event loop keeps running, so that
// continuations bound to this thread (settings applied on the UI thread, for one) can finish.
// Rethrows the future's exception.
template <typename T> T awaitFuture(QFuture<T> future)
{
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<T> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        if (!future.isFinished())
            loop.exec();
    }
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

} // namespace halvane
