#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>

#include <exception>
#include <memory>
#include <type_traits>

namespace halvane {

template <typename F> struct FutureResultOf;
template <typename T> struct FutureResultOf<QFuture<T>>
{
    using type = T;
};

// Runs `next` on the context's thread once `first` has finished (with its result, or with
// nothing for a void future) and completes with the future `next` gives; a failure of either is
// carried. Qt 6.4 has no QFuture::unwrap. When the context dies first, the result fails.
template <typename A, typename Next> auto chainAfter(QFuture<A> first, QObject *context, Next next)
{
    using NextFuture
        = std::conditional_t<std::is_void_v<A>, std::invoke_result<Next>, std::invoke_result<Next, A>>;
    using R = typename FutureResultOf<typename NextFuture::type>::type;
    auto promise = std::make_shared<QPromise<R>>();
    promise->start();
    auto fail = [promise](std::exception_ptr error) {
        promise->setException(error);
        promise->finish();
    };
    auto *watcher = new QFutureWatcher<A>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
        [watcher, promise, fail, context, next = std::move(next)]() mutable {
            watcher->deleteLater();
            QFuture<A> done = watcher->future();
            QFuture<R> second;
            try {
                done.waitForFinished();
                if constexpr (std::is_void_v<A>)
                    second = next();
                else
                    second = next(done.result());
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            auto *forward = new QFutureWatcher<R>(context);
            QObject::connect(forward, &QFutureWatcherBase::finished, forward, [forward, promise, fail] {
                forward->deleteLater();
                QFuture<R> out = forward->future();
                try {
                    out.waitForFinished();
                    if constexpr (!std::is_void_v<R>)
                        promise->addResult(out.result());
                } catch (...) {
                    fail(std::current_exception());
                    return;
                }
                promise->finish();
            });
            forward->setFuture(second);
        });
    watcher->setFuture(first);
    return promise->future();
}

} // namespace halvane
