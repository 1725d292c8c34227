#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <type_traits>

namespace halvane {

// The workers that make rclone calls. Jobs block a worker for their whole run, so they get a pool
// of their own instead of starving the global one.
QThreadPool *rcloneWorkerPool();

// Runs a blocking rclone routine on a worker. The future gives its result or rethrows its exception
// as thrown (RcloneDeleteSkippedError stays catchable by type).
template <typename Fn> auto runInRcloneWorker(Fn fn) -> QFuture<std::invoke_result_t<Fn>>
{
    using Result = std::invoke_result_t<Fn>;
    return QtConcurrent::run(rcloneWorkerPool(), [fn = std::move(fn)](QPromise<Result> &promise) mutable {
        try {
            if constexpr (std::is_void_v<Result>)
                fn();
            else
                promise.addResult(fn());
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}

} // namespace halvane
