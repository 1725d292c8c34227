/*
 * Links the transfer manager with the listing pages in both directions. Pages get callbacks that
 * queue uploads and create or close the transfers panel, while the manager's signals become toasts
 * and new rows in the listing. The panel's open or closed state lives in one shared
 * TransfersPanelState, so the drawer, a toast action and a page all act on the same panel.
 */
#include "shell/filebrowser/ui/file_browser_transfers.h"

#include "browser/browser_controller.h"
#include "shell/filebrowser/replicated_entry.h"
#include "shell/filebrowser/ui/file_browser_page.h"
#include "shell/ui/feedback/toasts.h"
#include "transfers/transfer_manager.h"
#include "transfers/transfers_panel_state.h"
#include "transfers/ui/transfers_panel.h"
#include "transfers/upload_queue.h"

#include <QPointer>
#include <QUrl>

namespace halvane {

void openTransfersPanel()
{
    TransfersPanelState::instance().openTransfersPanel();
}

void addTransferServices(FileBrowserPageServices &services, TransferManager &manager)
{
    // The callbacks are copied into pages and may outlive the manager, so they hold a guarded
    // pointer and test it on each call.
    QPointer<TransferManager> transfers(&manager);
    services.uploadLocalPaths = [transfers](const QStringList &paths, const QString &folderKey) -> QFuture<QString> {
        // With the manager gone, the caller still gets a finished future with an empty string, so
        // it never waits for a result that cannot come.
        if (!transfers)
            return QtFuture::makeReadyFuture(QString());
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls.append(QUrl::fromLocalFile(path));
        QFuture<QString> queued = handleDropOnListing(*transfers, urls, folderKey);
        // With the manager as context, the handler runs in the manager's thread.
        queued.onFailed(transfers.data(), [](const std::exception &error) {
            showErrorToast(QString::fromUtf8(error.what()));
            return QString();
        });
        return queued;
    };
    services.makeTransfersPanel = [transfers](QWidget *layer) -> QWidget * {
        // Callers must expect null here and do without a panel.
        if (!transfers)
            return nullptr;
        TransfersPanelHooks hooks;
        hooks.showToast = [](const QString &text) { showPlainToast(text); };
        hooks.showError = [](const QString &text) { showErrorToast(text); };
        return new TransfersPanel(*transfers, TransfersPanelState::instance(), std::move(hooks), layer);
    };
    services.closeTransfersPanel = [] { TransfersPanelState::instance().closeTransfersPanel(); };
}

// Call this once per manager; a repeated call would connect the lambdas again and double the
// toasts.
void installFileBrowserTransfers(TransferManager &manager, BrowserController &browser)
{
    TransfersPanelState::instance().follow(manager);
    QObject::connect(&manager, &TransferManager::uploadsFinishedSnackRequested, &manager,
        [](const QString &text, const QString &actionText) {
            ToastOptions options;
            options.origin = QStringLiteral("upload");
            options.action
                = ToastAction { actionText, [] { TransfersPanelState::instance().openTransfersPanel(); } };
            showToast(text, options);
        });
    QObject::connect(&manager, &TransferManager::snackBarHideRequested, &manager, [] {
        // The toast host may not exist, in which case there is nothing to hide.
        if (auto *host = ToastHost::instance())
            host->hideToast();
    });
    QPointer<BrowserController> listing(&browser);
    // With the browser as receiver, the connection ends when the browser is destroyed, even if the
    // manager goes on publishing entries.
    QObject::connect(
        &manager, &TransferManager::entryPublished, &browser, [listing](const FileEntryPtr &entry) {
            if (listing)
                insertReplicatedEntry(*listing, entry);
        });
}

} // namespace halvane
