#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <utility>

namespace halvane {

// Runs fn(future) on the receiver's thread once the future is done (also when it failed). Unlike
// QFuture::then with a context, the receiver may go away first: the watcher goes with it and fn is
// never called.
template <typename T, typename F> void whenFinished(const QFuture<T> &future, QObject *receiver, F &&fn)
{
    auto *watcher = new QFutureWatcher<T>(receiver);
    QObject::connect(
        watcher, &QFutureWatcherBase::finished, receiver, [watcher, fn = std::forward<F>(fn)]() mutable {
            watcher->deleteLater();
            fn(watcher->future());
        });
    watcher->setFuture(future);
}

} // namespace halvane
