/*
 * Adds up the bytes of transfer items and formats the sums as one progress line; the speed is a
 * separate calculation that addTransferBytes leaves untouched.
 */
#include "transfers/transfer_stats.h"

#include <cmath>

namespace halvane {

std::optional<qint64> bytesPerSecondSince(qint64 doneBytes, qint64 startMs, qint64 nowMs)
{
    if (doneBytes <= 0)
        return std::nullopt;
    const qint64 elapsed = nowMs - startMs;
    if (elapsed <= 0)
        return std::nullopt;
    // 5000 bytes in 2000 ms give 5000 / 2000 * 1000 = 2500 bytes per second.
    return qint64(std::llround(double(doneBytes) / double(elapsed) * 1000.0));
}

void addTransferBytes(TransferStats &stats, const TransferItem &item)
{
    const std::optional<qint64> done
        = item.status == TransferQueueStatus::completed ? item.totalBytes : item.doneBytes;
    stats.doneBytes += done.value_or(0);
    stats.totalBytes += item.totalBytes.value_or(0);
}

QString transferProgressLine(const TransferStats &stats)
{
    QString text
        = formatByteSize(stats.doneBytes) + QStringLiteral(" of ") + formatByteSize(stats.totalBytes);
    // A total of 0 would be a division by zero, so the line then goes without its percentage.
    if (stats.totalBytes != 0)
        text += QStringLiteral(" (%1%)").arg(
            std::llround(double(stats.doneBytes) / double(stats.totalBytes) * 100.0));
    if (stats.bytesPerSecond)
        text += QStringLiteral(" - ") + formatByteSize(*stats.bytesPerSecond) + QStringLiteral("/s");
    return text;
}

} // namespace halvane
