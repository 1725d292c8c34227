#pragma once

#include "core/util/format_byte_size.h"
#include "transfers/transfer_item.h"

#include <QList>
#include <QString>

#include <optional>

namespace halvane {

struct TransferStats
{
    qint64 doneBytes = 0;
    qint64 totalBytes = 0;
    std::optional<qint64> bytesPerSecond;
};

// done / elapsed whole milliseconds × 1000, rounded; none for nothing done or no time passed.
std::optional<qint64> bytesPerSecondSince(qint64 doneBytes, qint64 startMs, qint64 nowMs);

// Adds the item to the sums: a completed item counts its whole total as done; missing values 0.
void addTransferBytes(TransferStats &stats, const TransferItem &item);

// "done of total (p%) - speed/s", the percentage only for a total above 0.
QString transferProgressLine(const TransferStats &stats);

} // namespace halvane
