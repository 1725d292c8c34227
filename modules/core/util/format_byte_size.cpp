/*
 * Picks the largest decimal unit that fits into a byte count and writes the count in it, handling
 * a negative size by its magnitude.
 */
#include "core/util/format_byte_size.h"

#include <array>
#include <limits>

namespace halvane {

QString formatByteSize(qint64 bytes)
{
    // The lowest qint64 has no positive counterpart, so the highest stands in; the one byte
    // between them does not show in two decimals of PB.
    if (bytes < 0)
        return QStringLiteral("- ")
            + formatByteSize(
                bytes == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max() : -bytes);
    if (bytes < 1000)
        return QString::number(bytes) + QStringLiteral(" B");
    static const std::array<std::pair<qint64, const char *>, 5> units = { {
        { 1000000000000000LL, "PB" },
        { 1000000000000LL, "TB" },
        { 1000000000LL, "GB" },
        { 1000000LL, "MB" },
        { 1000LL, "KB" },
    } };
    for (const auto &[unit, name] : units) {
        if (bytes >= unit) {
            // 2000 gives "2 KB" and 1500 gives "1.50 KB". The unit is chosen before rounding, so
            // 999999 reads "1000.00 KB".
            const QString value = bytes % unit == 0 ? QString::number(bytes / unit)
                                                    : QString::number(double(bytes) / double(unit), 'f', 2);
            return value + QLatin1Char(' ') + QLatin1String(name);
        }
    }
    return QString::number(bytes) + QStringLiteral(" B");
}

} // namespace halvane
