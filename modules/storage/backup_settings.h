#pragma once

#include <QString>

#include <optional>

namespace halvane {

// The backup options of a store ("BackupSettings"); a store holds at most one, identity 1.
struct BackupSettings
{
    static constexpr qint64 kObjectId = 1;

    bool backgroundBackup = false;
    bool backupRequireBatteryNotLow = false;
    bool backupRequireCharging = false;
    bool backupRequireWifi = false;
    bool isAutoBackup = false;
    std::optional<QString> profileId;

    bool operator==(const BackupSettings &) const = default;
};

} // namespace halvane
