#pragma once

#include <QStringList>

#include <optional>

namespace halvane {

struct StorageProfile;

// What the drawer's storage tile shows, worked out from the profile's stored figures.
struct StorageUsageSummary
{
    // The quota as a size when set, else "Storage".
    QString heading;
    // "Click to fetch stats" for profiles that are not hosted and have no figures yet.
    bool showFetchHint = false;
    bool hasFigures = false;
    QStringList lines;
    double ratio = 0;
    // ARGB; none: the bar's default colour (no quota).
    std::optional<quint32> barColor;
};

StorageUsageSummary storageUsageSummary(const StorageProfile &profile);
// #69F0AE below 0.75, #FFAB40 below 0.95, #FF5252 below 0.99, #F44336 from 0.99; none without a quota.
std::optional<quint32> usageBarColor(double ratio, bool quotaSet);

} // namespace halvane
