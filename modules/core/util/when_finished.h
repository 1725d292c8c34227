#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace halvane {

// Runs done with the future's result on the context's thread once the future has finished, or
// failed with the exception's text when it threw. Nothing runs when the context is destroyed
// first or the future was cancelled. QFuture::then(context, ...) asserts when its context is
// gone before the future finishes (a page closed while its dialog or load was pending).
template <typename T, typename Done>
void whenFinished(const QFuture<T> &future, QObject *context, Done done,
    std::function<void(const QString &error)> failed = {})
{
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
        [watcher, done = std::move(done), failed = std::move(failed)]() mutable {
            watcher->deleteLater();
            QFuture<T> finished = watcher->future();
            if (finished.isCanceled() && finished.resultCount() == 0) {
                // A cancelled future that holds an exception reports it on waitForFinished.
                try {
                    finished.waitForFinished();
                } catch (const std::exception &e) {
                    if (failed)
                        failed(QString::fromUtf8(e.what()));
                } catch (...) {
                    if (failed)
                        failed(QStringLiteral("Unknown error"));
                }
                return;
            }
            if constexpr (std::is_void_v<T>)
                done();
            else
                done(finished.result());
        });
    watcher->setFuture(future);
}

} // namespace halvane
