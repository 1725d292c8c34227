#pragma once

#include "transfers/transfer_item.h"

#include <QList>
#include <QString>

#include <optional>

namespace halvane {

// The fixed desktop-notification id of a transfer type; a zip transfer has none.
std::optional<int> transferNotificationId(FileTransferType type);

// What the notification of a batch shows: a title and, while it runs, a body.
struct TransferNotificationText
{
    QString title;
    std::optional<QString> body;
};

// The notification for `item` given its whole batch; none when nothing is to be shown (a zip
// transfer, an empty batch, a finished batch without failures that is not all completed).
// firstProgressMs and nowMs give the speed of a running batch.
std::optional<TransferNotificationText> transferNotificationText(const TransferItem &item,
    const QList<TransferItem> &batch, std::optional<qint64> firstProgressMs, qint64 nowMs);

} // namespace halvane
