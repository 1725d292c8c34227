/*
 * Turns a profile's stored usage figures into the heading, lines, fill ratio and bar colour of the
 * storage tile. The profile's kind decides which figures are added up and which reach the text.
 * Without a current byte count the summary ends early, with the heading and at most a hint.
 */
#include "shell/storage_usage_summary.h"

#include "profiles/storage_profile.h"
#include "shell/format_byte_size.h"
#include "shell/shell_profile_kind.h"

namespace halvane {

// A limit belongs to the band above it: a ratio of exactly 0.75 already gives 0xFFFFAB40. Ratios
// over 1 take the last colour.
std::optional<quint32> usageBarColor(double ratio, bool quotaSet)
{
    if (!quotaSet)
        return std::nullopt;
    if (ratio < 0.75)
        return 0xFF69F0AEu;
    if (ratio < 0.95)
        return 0xFFFFAB40u;
    if (ratio < 0.99)
        return 0xFFFF5252u;
    return 0xFFF44336u;
}

StorageUsageSummary storageUsageSummary(const StorageProfile &profile)
{
    StorageUsageSummary summary;
    const auto kind = shellProfileKind(profile);
    const auto &quota = profile.managedQuotaBytes;
    summary.heading = quota ? formatByteSize(*quota) : QStringLiteral("Storage");
    // Tests for a missing value, not for zero: a stored 0 is a figure and goes on. Returning here
    // leaves barColor unset even with a quota.
    if (!profile.storageUsageCurrentBytes) {
        summary.showFetchHint = kind != ShellProfileKind::hosted;
        return summary;
    }
    summary.hasFigures = true;
    const auto value = [](const std::optional<qint64> &v) { return v.value_or(0); };
    const qint64 current = *profile.storageUsageCurrentBytes;
    if (kind == ShellProfileKind::hosted) {
        summary.lines << formatByteSize(current) + QStringLiteral(" used, files: ")
                + QString::number(value(profile.storageUsageTotalFiles));
        // The test for a quota above 0 avoids a division by zero; the ratio then stays 0 and the
        // bar takes the first colour.
        summary.ratio = quota && *quota > 0 ? double(current) / double(*quota) : 0;
    } else {
        // Old versions and deleted data take up space too. With 600 current, 300 versioned and 100
        // deleted, used is 1000; an rclone quota of 1250 then leaves 250 free and a ratio of 0.8,
        // which is the second colour.
        const qint64 used
            = current + value(profile.storageUsageVersionedBytes) + value(profile.storageUsageDeletedBytes);
        QString first = formatByteSize(used) + QStringLiteral(" used");
        if (kind == ShellProfileKind::s3) {
            first += QStringLiteral(", files: ")
                + QString::number(
                    value(profile.storageUsageTotalFiles) + value(profile.storageUsageTotalDeleted));
        } else if (quota) {
            first += QStringLiteral(", free: ") + formatByteSize(*quota - used);
            summary.ratio = *quota > 0 ? double(used) / double(*quota) : 0;
        }
        summary.lines << first;
        // Needs both the size and the count; if one is missing, the line is left out rather than
        // shown with a 0.
        if (profile.storageUsageVersionedBytes && profile.storageUsageTotalVersions)
            summary.lines << QString::number(*profile.storageUsageTotalVersions)
                    + QStringLiteral(" versions using ")
                    + formatByteSize(*profile.storageUsageVersionedBytes);
        if (profile.storageUsageDeletedBytes && profile.storageUsageTotalDeleted)
            summary.lines << QString::number(*profile.storageUsageTotalDeleted)
                    + QStringLiteral(" deleted using ") + formatByteSize(*profile.storageUsageDeletedBytes);
    }
    summary.barColor = usageBarColor(summary.ratio, quota.has_value());
    return summary;
}

} // namespace halvane
