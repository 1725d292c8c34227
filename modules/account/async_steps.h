#pragma once

#include "core/util/clock.h"

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace halvane {

// Completes after the delay on the clock (on the calling thread's event loop).
inline QFuture<void> clockDelay(Clock &clock, std::chrono::milliseconds delay)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto holder = std::make_shared<std::unique_ptr<ClockTimer>>();
    *holder = clock.startTimer(delay, [promise, holder] {
        promise->finish();
        holder->reset();
    });
    return promise->future();
}

// The context for continuations of work started by a screen or a subscription: the application,
// which outlives them all. A continuation whose context dies first never completes its future
// (and stops a debug build), so short-lived objects check a QPointer of themselves instead.
inline QObject *appContext()
{
    return QCoreApplication::instance();
}

// A future that has already failed with the error.
template <typename T = void, typename Error> QFuture<T> failedFuture(const Error &error)
{
    return QtFuture::makeExceptionalFuture<T>(std::make_exception_ptr(error));
}

// A future of its own for one more caller of a shared running future. A future takes one
// continuation only (a second one cancels the first, whose result is then missing), while any
// number of watchers may follow it. The caller's future always ends with the outcome or an error,
// also when the shared one is cancelled or the context goes first.
template <typename T> QFuture<T> followShared(const QFuture<T> &shared, QObject *context)
{
    std::shared_ptr<QPromise<T>> promise(new QPromise<T>(), [](QPromise<T> *unfinished) {
        if (!unfinished->future().isFinished()) {
            unfinished->setException(
                std::make_exception_ptr(std::runtime_error("The operation was abandoned")));
            unfinished->finish();
        }
        delete unfinished;
    });
    promise->start();
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, promise] {
        QFuture<T> done = watcher->future();
        try {
            done.waitForFinished();
            if (done.isCanceled())
                throw std::runtime_error("The operation was cancelled");
            if constexpr (!std::is_void_v<T>) {
                if (done.resultCount() == 0)
                    throw std::runtime_error("The operation ended without a result");
                promise->addResult(done.result());
            }
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
        watcher->deleteLater();
    });
    watcher->setFuture(shared);
    return promise->future();
}

// Blocking work on a worker pool; its result or exception arrives in the future. A continuation
// keeps the exception's own type, where QtConcurrent::run would wrap it in QUnhandledException.
template <typename Work> auto onWorker(QThreadPool *pool, Work work)
{
    return QtFuture::makeReadyFuture().then(pool, std::move(work));
}

} // namespace halvane
