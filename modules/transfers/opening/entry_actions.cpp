/*
 * Carries out two commands of the browser screens, switching a selection's offline state and
 * uploading a picked folder, and reports back through hooks that are tested before they are
 * called. Failures caught here become an error toast and the returned future then ends normally,
 * so a caller cannot tell them from success by the future. The upload notes its batch id in the
 * manager before the picker opens, and a cancelled pick, a failed listing and the end of the
 * uploads each forget it again.
 */
#include "transfers/opening/entry_actions.h"

#include "browser/worker_failure.h"
#include "core/util/text_helpers.h"
#include "transfers/offline/offline_files_controller.h"
#include "transfers/transfer_manager.h"
#include "transfers/upload_queue.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <exception>

namespace halvane {

QFuture<void> toggleOfflineAction(OfflineFilesController &controller, const FileEntryList &entries,
    const OfflinePageKind &page, const EntryActionHooks &hooks)
{
    const auto failed = [hooks](const std::exception_ptr &error) {
        if (hooks.showErrorToast)
            hooks.showErrorToast(QStringLiteral("Operation failed: ") + failureText(error));
    };
    // One offline entry is enough to send a mixed selection down the removal path as a whole.
    if (controller.selectionIsOffline(entries, page.offlinePage)) {
        return controller.removeOfflineCopies(entries)
            .then(&controller,
                [hooks, page, entries] {
                    if (page.rootOfflinePage && hooks.removeEntriesFromListing)
                        hooks.removeEntriesFromListing(entries);
                    if (hooks.showToast)
                        hooks.showToast(QStringLiteral("Files will no longer be available offline"));
                    if (hooks.clearSelection)
                        hooks.clearSelection();
                })
            .onFailed(&controller, [failed] { failed(std::current_exception()); });
    }
    if (hooks.showToastWithAction)
        hooks.showToastWithAction(QStringLiteral("Making files offline."), QStringLiteral("Transfers"), hooks.openTransfersPanel);
    FileEntryList missing;
    for (const FileEntryPtr &entry : entries)
        if (!controller.offlineKeys().contains(std::optional<QString>(entry->id)))
            missing.append(entry);
    return controller.makeEntriesOffline(missing, page.openFolderKey)
        .onFailed(&controller, [failed] { failed(std::current_exception()); });
}

QFuture<void> pickAndUploadFolder(TransferManager &manager, const EntryActionHooks &hooks, bool closeAfterPick,
    const std::optional<QString> &openFolderPath)
{
    const QString batchId = randomAlphanumeric(12);
    manager.noteBatchActivity(batchId);
    const std::optional<QString> picked = hooks.pickFolder ? hooks.pickFolder() : std::nullopt;
    if (hooks.hideLoadingOverlay)
        hooks.hideLoadingOverlay();
    if (closeAfterPick && hooks.closeRoute)
        hooks.closeRoute();
    // The overlay and the route are dealt with before this test, so a cancelled pick closes them
    // too. An unset picker hook counts as cancelled.
    if (!picked) {
        manager.forgetBatch(batchId);
        return QtFuture::makeReadyFuture();
    }
    try {
        enqueueFolderUploads(manager, { *picked }, batchId, openFolderPath);
    } catch (const std::exception &error) {
        if (hooks.showErrorToast)
            hooks.showErrorToast(QStringLiteral("Listing directories failed: ") + QString::fromUtf8(error.what()));
        manager.forgetBatch(batchId);
        return QtFuture::makeReadyFuture();
    }
    if (hooks.openTransfersPanel)
        hooks.openTransfersPanel();
    QPointer<TransferManager> owner(&manager);
    // cleanPath drops a trailing slash, so "/home/me/photos/" gives "photos" instead of an empty
    // name. Below an open folder "docs" the path becomes "docs/photos".
    const QString base = QFileInfo(QDir::cleanPath(*picked)).fileName();
    QString folderPath = base;
    if (openFolderPath && !openFolderPath->isEmpty()) {
        QString open = *openFolderPath;
        if (!open.endsWith(QLatin1Char('/')))
            open += QLatin1Char('/');
        folderPath = open + base;
    }
    return runUploadQueue(manager, batchId).then(&manager, [owner, hooks, batchId, folderPath](const QString &) {
        // No listing entry for the folder is at hand, so one is built from its path. This waits
        // for the queue to end, so that the sync tasks start after the uploads.
        if (hooks.runSyncTasksAffectedByEntry) {
            FileEntry folder;
            folder.id = folderPath;
            folder.filePath = folderPath;
            folder.name = QFileInfo(folderPath).fileName();
            folder.type = QStringLiteral("folder");
            hooks.runSyncTasksAffectedByEntry(makeFileEntry(std::move(folder)));
        }
        if (owner)
            owner->forgetBatch(batchId);
    });
}

} // namespace halvane
