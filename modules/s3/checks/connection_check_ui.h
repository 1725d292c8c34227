#pragma once

#include <QFuture>
#include <QPromise>
#include <QString>
#include <QtConcurrent>

#include <chrono>
#include <exception>
#include <functional>
#include <type_traits>

namespace halvane {

// What the connection checks need of the screens: the app-wide message bar, the loading
// overlay and the error toast. Every function is called on the UI thread; unset ones are skipped.
struct ConnectionCheckUi
{
    // A bar with an optional action (an empty label: none).
    std::function<void(const QString &text, std::chrono::milliseconds duration, const QString &actionLabel,
        std::function<void()> action)>
        showMessageBar;
    std::function<void(const QString &text)> showLoadingOverlay;
    std::function<void()> hideLoadingOverlay;
    std::function<void(const QString &text, std::chrono::milliseconds duration)> showErrorToast;

    // These post to the UI thread when called from a worker.
    void messageBar(const QString &text, std::chrono::milliseconds duration, const QString &actionLabel = {},
        std::function<void()> action = {}) const;
    void loadingOverlay(const QString &text) const;
    void hideOverlay() const;
    void errorToast(const QString &text, std::chrono::milliseconds duration) const;
};

// Runs the function on the application's thread: at once when called there, else queued.
void runOnUiThread(std::function<void()> function);

// Runs blocking work on the thread pool. Its failure reaches the future as thrown, where
// QtConcurrent::run would wrap any exception that is not a QException in QUnhandledException.
template <typename Work> auto runOnWorker(Work work) -> QFuture<std::invoke_result_t<Work>>
{
    using Result = std::invoke_result_t<Work>;
    return QtConcurrent::run([work = std::move(work)](QPromise<Result> &promise) {
        try {
            if constexpr (std::is_void_v<Result>)
                work();
            else
                promise.addResult(work());
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}

} // namespace halvane
