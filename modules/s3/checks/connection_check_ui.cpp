/*
 * Carries the connection checks' messages from worker threads to the screens, skipping callbacks
 * that are not set.
 */
#include "s3/checks/connection_check_ui.h"

#include <QCoreApplication>
#include <QThread>

namespace halvane {

void runOnUiThread(std::function<void()> function)
{
    // Without an application object there is no event loop to post to, so the function runs in
    // place.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        function();
        return;
    }
    // The worker goes on without waiting for the call.
    QMetaObject::invokeMethod(app, std::move(function), Qt::QueuedConnection);
}

void ConnectionCheckUi::messageBar(const QString &text, std::chrono::milliseconds duration,
    const QString &actionLabel, std::function<void()> action) const
{
    // The callback and its arguments are copied, since a queued call can run after this object is
    // gone.
    if (showMessageBar)
        runOnUiThread([show = showMessageBar, text, duration, actionLabel, action] {
            show(text, duration, actionLabel, action);
        });
}

void ConnectionCheckUi::loadingOverlay(const QString &text) const
{
    if (showLoadingOverlay)
        runOnUiThread([show = showLoadingOverlay, text] { show(text); });
}

void ConnectionCheckUi::hideOverlay() const
{
    if (hideLoadingOverlay)
        runOnUiThread(hideLoadingOverlay);
}

void ConnectionCheckUi::errorToast(const QString &text, std::chrono::milliseconds duration) const
{
    if (showErrorToast)
        runOnUiThread([show = showErrorToast, text, duration] { show(text, duration); });
}

} // namespace halvane
