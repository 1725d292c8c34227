#include "transfers/transfer_stats.h"

#include <cmath>

namespace halvane {

QString formatByteSize(qint64 n)
{
    if (n < 0)
        return QStringLiteral("- ") + formatByteSize(-n);
    if (n < 1000)
        return QString::number(n) + QStringLiteral(" B");
    static const char *const units[] = { "KB", "MB", "GB", "TB", "PB" };
    qint64 unit = 1000;
    int index = 0;
    while (index < 4 && n / unit >= 1000) {
        unit *= 1000;
        ++index;
    }
    const QString value
        = n % unit == 0 ? QString::number(n / unit) : QString::number(double(n) / double(unit), 'f', 2);
    return value + QLatin1Char(' ') + QLatin1String(units[index]);
}

std::optional<qint64> bytesPerSecondSince(qint64 doneBytes, qint64 startMs, qint64 nowMs)
{
    if (doneBytes <= 0)
        return std::nullopt;
    const qint64 elapsed = nowMs - startMs;
    if (elapsed <= 0)
        return std::nullopt;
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
    if (stats.totalBytes != 0)
        text += QStringLiteral(" (%1%)").arg(
            std::llround(double(stats.doneBytes) / double(stats.totalBytes) * 100.0));
    if (stats.bytesPerSecond)
        text += QStringLiteral(" - ") + formatByteSize(*stats.bytesPerSecond) + QStringLiteral("/s");
    return text;
}

} // namespace halvane
