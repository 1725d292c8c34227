#pragma once

#include "core/util/clock.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <chrono>
#include <memory>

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

// Blocking work on a worker pool; its result or exception arrives in the future. A continuation
// keeps the exception's own type, where QtConcurrent::run would wrap it in QUnhandledException.
template <typename Work> auto onWorker(QThreadPool *pool, Work work)
{
    return QtFuture::makeReadyFuture().then(pool, std::move(work));
}

} // namespace halvane
