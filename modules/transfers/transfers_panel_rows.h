#pragma once

#include "transfers/transfer_item.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace halvane {

class TransferManager;

// How a row's status text and bar are coloured.
enum class TransferRowTone { failed, done, primary, canceled };

// What one row of the transfers panel shows.
struct TransferRowTexts
{
    // "Upload" or "Download".
    QString direction;
    QString name;
    // "FAILED", "DONE", "IN QUEUE", "WAITING", "CANCELED" or "12.50% - 3 MB left".
    QString status;
    TransferRowTone tone = TransferRowTone::primary;
    double fraction = 0;
    // The failure without its "Exception: ", "Error: " and "MinioError: " prefixes.
    std::optional<QString> error;
    bool canCancel = false;
    // Only failed uploads are retried here; the other kinds at their source.
    bool canRetry = false;
};

TransferRowTexts transferRowTexts(const TransferItem &item);

// The panel's rows: every started or finished item and the first 5 of the queue; running items
// first, oldest first, then the others, newest first.
QList<TransferItem> listedTransfers(const TransferManager &manager);
// The order of the listed items: running ones first, oldest first; then the others, newest first.
bool listedTransferBefore(const TransferItem &a, const TransferItem &b);

// Which of "Cancel all", "Retry all" and "Remove all" the header shows for the listed items.
struct TransfersHeaderButtons
{
    bool cancelAll = false;
    bool retryAll = false;
    bool removeAll = false;
};
TransfersHeaderButtons transfersHeaderButtons(const QList<TransferItem> &listed);

inline constexpr int kListedQueuedTransfers = 5;

// "Retry" of a failed upload: a new batch for it, the panel opened, the batch run. A refusal (the
// item's connection is gone) goes to showError.
QFuture<void> retryTransfer(TransferManager &manager, const TransferItem &item,
    const std::function<void(const QString &)> &showError);

// "Retry all": every failed upload in one new batch. With none, showToast gets the text that
// sends the user to the other kinds' sources.
QFuture<void> retryFailedUploads(TransferManager &manager,
    const std::function<void(const QString &)> &showToast,
    const std::function<void(const QString &)> &showError);

QString noRetriableTransfersText();

} // namespace halvane
