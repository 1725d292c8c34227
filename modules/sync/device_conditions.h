#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace halvane {

class Logger;

enum class BatteryState { charging, full, discharging, pluggedNotCharging, unknown };

// One read of the power and network state. A part that could not be read carries its error text.
struct DeviceConditions
{
    std::variant<BatteryState, QString> battery = BatteryState::unknown;
    std::variant<bool, QString> powerSave = false;
    // Percent; none on a machine without a battery.
    std::variant<std::optional<int>, QString> level = std::optional<int>();
    // "wifi", "ethernet", "mobile", "vpn", "other"; none connected gives an empty list.
    std::variant<QStringList, QString> connections = QStringList();
};

// Where the readings come from: the desktop's D-Bus services, or a test's own values.
class DeviceConditionsSource
{
public:
    virtual ~DeviceConditionsSource() = default;
    virtual QFuture<DeviceConditions> read() = 0;
};

// Whether a sync run (or a backup pass) may start now, with one log line on `logger` for each
// reason. A network read that failed throws, failing the caller's pass.
bool checkSyncConstraints(Logger &logger, const DeviceConditions &conditions, bool onlyBatteryNotLow,
    bool onlyWhileCharging, bool onlyWifi);

} // namespace halvane
