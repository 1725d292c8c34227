/*
 * Turns transfer items into what the panel displays and runs the retries its buttons ask for.
 * listedTransfers gathers and orders the items, transferRowTexts formats one of them, and
 * transfersHeaderButtons looks at the same list to choose the header buttons. Both retry functions
 * follow one path: give the failed upload a fresh batch id, requeue it through the manager, start
 * runUploadQueue for that batch, and let finishRetry clean up when the run ends.
 */
#include "transfers/transfers_panel_rows.h"

#include "core/util/text_helpers.h"
#include "transfers/transfer_manager.h"
#include "transfers/transfer_stats.h"
#include "transfers/upload_queue.h"

#include <QFileInfo>
#include <QPointer>
#include <QPromise>

#include <algorithm>

namespace halvane {

namespace {

// Returns the text and sets the colour through `tone`. The primary tone is set first, so queued,
// waiting and running items keep it without a line of their own.
QString statusText(const TransferItem &item, TransferRowTone &tone)
{
    tone = TransferRowTone::primary;
    switch (item.status) {
    case TransferQueueStatus::error:
        tone = TransferRowTone::failed;
        return QStringLiteral("FAILED");
    case TransferQueueStatus::completed:
        tone = TransferRowTone::done;
        return QStringLiteral("DONE");
    case TransferQueueStatus::queued:
        return QStringLiteral("IN QUEUE");
    case TransferQueueStatus::waiting:
        return QStringLiteral("WAITING");
    case TransferQueueStatus::canceled:
    case TransferQueueStatus::stopped:
        tone = TransferRowTone::canceled;
        return QStringLiteral("CANCELED");
    case TransferQueueStatus::inProgress:
        break;
    }
    // With 200 bytes in total and 50 done, 150 are left. If either number is missing the rest
    // counts as 0, since there is nothing to subtract.
    const qint64 left = item.totalBytes && item.doneBytes ? *item.totalBytes - *item.doneBytes : 0;
    return QString::number(item.progressFraction() * 100, 'f', 2) + QStringLiteral("% - ")
        + formatByteSize(left) + QStringLiteral(" left");
}

QString nameText(const TransferItem &item)
{
    switch (item.transferType) {
    case FileTransferType::upload:
    case FileTransferType::backup:
        // Upload and backup names may hold a path, of which the last part is shown:
        // "album/trip/a.jpg" becomes "a.jpg". The other kinds show their name unchanged.
        return QFileInfo(item.displayName).fileName();
    case FileTransferType::download:
    case FileTransferType::offline:
    case FileTransferType::zip:
        return item.displayName;
    }
    return QStringLiteral("Transfer");
}

// Ties the end of a batch run to the future the caller holds. A failed run finishes that future
// normally too, so callers learn that the retry is over, not how it went.
void finishRetry(
    TransferManager &manager, const QString &batchId, QFuture<QString> run, QPromise<void> &&done)
{
    // QPromise can be moved but not copied, while `end` is copied into two continuations; the
    // shared pointer lets both copies reach the same promise.
    auto promise = std::make_shared<QPromise<void>>(std::move(done));
    QPointer<TransferManager> owner(&manager);
    const auto end = [owner, batchId, promise] {
        if (owner) {
            // Listeners are notified before the batch is forgotten, and the promise finishes last,
            // so code waiting on the future runs after both calls.
            owner->notifyTransfersChanged();
            owner->forgetBatch(batchId);
        }
        promise->finish();
    };
    run.then(&manager, [end](const QString &) { end(); }).onFailed(&manager, [end] { end(); });
}

} // namespace

TransferRowTexts transferRowTexts(const TransferItem &item)
{
    TransferRowTexts row;
    row.direction = item.direction == TransferDirection::download ? QStringLiteral("Download")
                                                                  : QStringLiteral("Upload");
    row.name = nameText(item);
    row.status = statusText(item, row.tone);
    row.fraction = item.progressFraction();
    if (item.status == TransferQueueStatus::error && item.error) {
        // The prefixes are removed one after another, outermost first: "Exception: Error: timeout"
        // becomes "timeout". The order matters for nested prefixes.
        QString text = removePrefix(*item.error, QStringLiteral("Exception: "));
        text = removePrefix(text, QStringLiteral("Error: "));
        row.error = removePrefix(text, QStringLiteral("MinioError: "));
    }
    row.canCancel = item.status == TransferQueueStatus::inProgress;
    row.canRetry = item.status == TransferQueueStatus::error && item.transferType == FileTransferType::upload;
    return row;
}

QList<TransferItem> listedTransfers(const TransferManager &manager)
{
    QList<TransferItem> items = manager.activeTransfers();
    const QList<TransferItem> &queue = manager.queue();
    for (qsizetype i = 0; i < std::min<qsizetype>(queue.size(), kListedQueuedTransfers); ++i)
        items.append(queue.at(i));
    // The sort is stable, so items with equal creation times stay as gathered, started ones ahead
    // of queued ones.
    std::stable_sort(items.begin(), items.end(), listedTransferBefore);
    return items;
}

bool listedTransferBefore(const TransferItem &a, const TransferItem &b)
{
    const bool aRunning = a.status == TransferQueueStatus::inProgress;
    const bool bRunning = b.status == TransferQueueStatus::inProgress;
    if (aRunning != bRunning)
        return aRunning;
    // Running items created at 10 and 20 and others created at 30 and 40 come out as 10, 20, 40,
    // 30. Equal times compare false both ways, as the sort requires.
    return aRunning ? a.createdAt < b.createdAt : a.createdAt > b.createdAt;
}

TransfersHeaderButtons transfersHeaderButtons(const QList<TransferItem> &listed)
{
    TransfersHeaderButtons buttons;
    buttons.removeAll = !listed.isEmpty();
    for (const TransferItem &item : listed) {
        buttons.cancelAll |= item.status == TransferQueueStatus::inProgress;
        // A failed download also turns on "Retry all"; if no failed upload exists,
        // retryFailedUploads answers that click with its toast.
        buttons.retryAll |= item.status == TransferQueueStatus::error;
    }
    return buttons;
}

QString noRetriableTransfersText()
{
    return QStringLiteral(
        "No retriable transfers. Media backup or download transfers must be retried at their source.");
}

QFuture<void> retryTransfer(
    TransferManager &manager, const TransferItem &item, const std::function<void(const QString &)> &showError)
{
    // The batch id is changed on a copy, so the caller's item stays as it was.
    TransferItem retry = item;
    retry.batchId = randomAlphanumeric(12);
    if (const std::optional<QString> refusal = manager.requeueUploadForRetry(retry)) {
        if (showError)
            showError(*refusal);
        return QtFuture::makeReadyFuture();
    }
    manager.showTransfersPanel();
    QPromise<void> done;
    // The future has to be taken before the promise is moved into finishRetry.
    QFuture<void> future = done.future();
    done.start();
    finishRetry(manager, retry.batchId, runUploadQueue(manager, retry.batchId), std::move(done));
    return future;
}

QFuture<void> retryFailedUploads(TransferManager &manager,
    const std::function<void(const QString &)> &showToast,
    const std::function<void(const QString &)> &showError)
{
    // The failed uploads are copied out first, so requeueing them cannot disturb the loop that
    // finds them.
    QList<TransferItem> failed;
    for (const TransferItem &item : manager.activeTransfers()) {
        if (item.status == TransferQueueStatus::error && item.transferType == FileTransferType::upload)
            failed.append(item);
    }
    if (failed.isEmpty()) {
        if (showToast)
            showToast(noRetriableTransfersText());
        return QtFuture::makeReadyFuture();
    }
    const QString batchId = randomAlphanumeric(12);
    int queued = 0;
    for (TransferItem item : std::as_const(failed)) {
        item.batchId = batchId;
        // A refusal is reported and skipped without stopping the rest: of three failed uploads
        // with one refused, the other two still run as one batch.
        if (const std::optional<QString> refusal = manager.requeueUploadForRetry(item)) {
            if (showError)
                showError(*refusal);
            continue;
        }
        ++queued;
    }
    // If every upload was refused, no panel opens and no run starts; the errors have already been
    // shown.
    if (queued == 0)
        return QtFuture::makeReadyFuture();
    manager.showTransfersPanel();
    manager.notifyTransfersChanged();
    QPromise<void> done;
    QFuture<void> future = done.future();
    done.start();
    finishRetry(manager, batchId, runUploadQueue(manager, batchId), std::move(done));
    return future;
}

} // namespace halvane
