/*
 * Runs the thumbnail removal on a worker thread and reports how it ended as a toast. The worker
 * turns exceptions into an error text, so the first callback sorts three outcomes and the second
 * handles a future that itself failed. The returned future finishes on both paths and carries no
 * result.
 */
#include "media/ui/thumbnail_invalidation.h"

#include "browser/worker_failure.h"
#include "core/util/when_finished.h"
#include "media/thumbnail_store.h"
#include "shell/ui/feedback/toasts.h"

#include <QCoreApplication>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace halvane {

QFuture<void> invalidateThumbnail(const StorageProfile &profile, const FileEntry &entry)
{
    using Outcome = std::pair<bool, QString>;
    // Profile and entry are captured by value because the worker can outlive the caller's
    // references.
    const QFuture<Outcome> work = QtConcurrent::run([profile, entry]() -> Outcome {
        try {
            return { ThumbnailStore(profile).invalidateThumbnail(entry), {} };
        } catch (...) {
            return { false, failureText(std::current_exception()) };
        }
    });
    // Shared because QPromise can only be moved, while both callbacks need to finish it.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    whenFinished(
        work, QCoreApplication::instance(),
        [promise](const Outcome &outcome) {
            if (!outcome.second.isEmpty())
                showErrorToast(QStringLiteral("Thumbnail cache delete failed. ") + outcome.second);
            else if (outcome.first)
                showToast(QStringLiteral("Thumbnail cache deleted"));
            else
                showToast(QStringLiteral("No thumbnail cache to delete."));
            promise->finish();
        },
        [promise](const QString &error) {
            showErrorToast(QStringLiteral("Thumbnail cache delete failed. ") + error);
            promise->finish();
        });
    return promise->future();
}

} // namespace halvane
