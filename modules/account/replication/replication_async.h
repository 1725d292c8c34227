#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>

#include <exception>
#include <memory>
#include <stdexcept>
#include <type_traits>

namespace halvane {

// Runs f with the finished future (its result or failure inside) on the context's thread and
// gives f's result as a future. When the context goes first nothing runs and the future ends
// cancelled: QFuture::then(context, ...) asserts in that case, and the broker's calls may well
// outlive a receiver that is torn down with its page or profile.
template <typename T, typename F> auto continueOn(const QFuture<T> &future, QObject *context, F f)
{
    using R = std::invoke_result_t<F &, QFuture<T>>;
    auto promise = std::make_shared<QPromise<R>>();
    promise->start();
    QFuture<R> result = promise->future();
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(
        watcher, &QFutureWatcherBase::finished, watcher, [watcher, promise, f = std::move(f)]() mutable {
            watcher->deleteLater();
            try {
                if constexpr (std::is_void_v<R>)
                    f(watcher->future());
                else
                    promise->addResult(f(watcher->future()));
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
    watcher->setFuture(future);
    return result;
}

// The future's result, or its failure rethrown; a future cancelled without one fails too.
template <typename T> T takeResult(QFuture<T> future)
{
    future.waitForFinished();
    if (future.isCanceled() && future.resultCount() == 0)
        throw std::runtime_error("The operation was cancelled");
    if constexpr (!std::is_void_v<T>)
        return future.result();
}

} // namespace halvane
