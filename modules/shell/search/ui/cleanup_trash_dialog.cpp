/*
 * Asks for confirmation, then empties the trash on a pool thread while an overlay covers the page.
 * A yes leads into cleanupTrashVersions, which settles the profile first and gives the worker a
 * copy. Progress is posted back from the worker, and a continuation on the browser's thread shows
 * the outcome, removes the overlay and updates the listing. The page and the controller are held
 * through QPointer, since either may be destroyed while the dialog or the work is still going.
 */
#include "shell/search/ui/cleanup_trash_dialog.h"

#include "browser/browser_controller.h"
#include "browser/operations/storage_operations.h"
#include "browser/worker_failure.h"
#include "core/logging/logger.h"
#include "core/util/when_finished.h"
#include "profiles/profile_state.h"
#include "shell/filebrowser/ui/file_type_icon.h"
#include "shell/search/trash_cleanup.h"
#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/feedback/loading_overlay.h"
#include "shell/ui/feedback/toasts.h"

#include <QMetaObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace halvane {

namespace {

const QString kCleanupMessage = QStringLiteral(
    "This cleans up your trash. Depending on the number of files that might take several minutes to run.\n"
    "If your keep lots of files or delete marker in Trash it will likely speed things up.\n\n"
    "If for some reason this operation is interrupted, some versions may be deleted in the process, but you can "
    "always start over again to complete this process.\n\n"
    "This operation is irreversible, once you confirm deletion there is no way back.\n\n"
    "Are you sure to delete all items in trash?");

void showOverlayText(QWidget *context, const QString &text)
{
    // Hiding before showing leaves one overlay up after several steps in a row, so the single hide
    // at the end of the clean-up matches it.
    hideLoadingOverlay();
    showLoadingOverlay({ .message = text, .context = context });
}

} // namespace

QString cleanupTrashMessage()
{
    return kCleanupMessage;
}

QFuture<std::optional<bool>> showCleanupTrashDialog(QWidget *context, BrowserController *browser)
{
    ConfirmDialogOptions options;
    options.icon = browserGlyph(QStringLiteral("cleanup"), QColor(0xFF, 0xAB, 0x40));
    QPointer<QWidget> page(context);
    QPointer<BrowserController> controller(browser);
    // Both branches of the continuation return a future, so then() yields a future within a
    // future; unwrap() flattens it, and the caller's future ends with the clean-up.
    return showConfirmDialog(context, QStringLiteral("Delete anyway"), kCleanupMessage, QStringLiteral("Are you sure?"),
        options)
        .then(browser, [page, controller](std::optional<bool> yes) {
            // No answer counts as no, but is passed on unchanged, so the caller can still tell the
            // two apart.
            if (!yes.value_or(false) || !controller)
                return QtFuture::makeReadyFuture(yes);
            // The success flag is dropped here: the result stays yes after a failed clean-up,
            // which has already shown its own toast.
            return cleanupTrashVersions(page.data(), controller.data()).then([yes](bool) { return yes; });
        })
        .unwrap();
}

QFuture<bool> cleanupTrashVersions(QWidget *context, BrowserController *browser)
{
    QPointer<QWidget> overlayContext(context);
    showOverlayText(context, trashCleanupStepText(TrashCleanupStep::preparing));
    std::optional<StorageProfile> profile;
    try {
        // Getting the profile may throw. That ends the call before a worker exists, so nothing has
        // been deleted and the listing is left alone.
        profile = browser->services().profile ? browser->services().profile() : currentProfile();
    } catch (...) {
        const QString text = QStringLiteral("Failed: ") + failureText(std::current_exception());
        Logger::get(QString::fromLatin1(kInstanceLoggerName)).warning(text);
        showErrorToast(text);
        hideLoadingOverlay();
        return QtFuture::makeReadyFuture(false);
    }
    StorageOperations *operations = browser->services().storageOperations;
    QPointer<BrowserController> controller(browser);
    const auto progress = [controller, overlayContext](TrashCleanupStep step) {
        // This text is already up, put there before the worker started.
        if (step == TrashCleanupStep::preparing)
            return;
        QMetaObject::invokeMethod(
            controller.data(),
            [overlayContext, step] { showOverlayText(overlayContext.data(), trashCleanupStepText(step)); },
            Qt::QueuedConnection);
    };
    // The profile travels by value, but operations is a bare pointer, so the object behind it must
    // live until the work has ended.
    QFuture<TrashCleanupResult> work = QtConcurrent::run(
        [profile = *profile, operations, progress] { return cleanupTrash(profile, *operations, progress); });
    // Taking the future instead of its value makes this run after a failure too; result() then
    // rethrows the worker's exception inside the try.
    return work.then(browser, [controller](QFuture<TrashCleanupResult> done) {
        bool ok = true;
        try {
            showToast(trashCleanupDoneText(done.result()));
        } catch (...) {
            ok = false;
            const QString text = QStringLiteral("Failed: ") + failureText(std::current_exception());
            Logger::get(QString::fromLatin1(kInstanceLoggerName)).warning(text);
            showErrorToast(text);
        }
        hideLoadingOverlay();
        if (controller) {
            // This happens after a failure as well, because versions deleted before it are gone
            // and the open trash listing would still show them.
            const ListingContext active = controller->activeListing();
            if (active && active->kind() == ListingKind::trash)
                controller->reloadEntries(active);
            else
                Q_EMIT controller->changed();
        }
        return ok;
    });
}

} // namespace halvane
