/*
 * Decides from one set of readings whether a backup may start, testing charger, power save,
 * battery level and network in that order. The first refusal logs its reason and returns false.
 * Failed power readings only log a warning, but a failed network reading throws.
 */
#include "sync/device_conditions.h"

#include "core/logging/logger.h"

#include <stdexcept>

namespace halvane {

bool checkSyncConstraints(Logger &logger, const DeviceConditions &conditions, bool onlyBatteryNotLow,
    bool onlyWhileCharging, bool onlyWifi)
{
    // Stays false for every state but charging, including full and an unreadable battery. The
    // later tests use it to let a charger outweigh power save and a low level.
    bool charging = false;
    if (const auto *state = std::get_if<BatteryState>(&conditions.battery)) {
        charging = *state == BatteryState::charging;
        if (onlyWhileCharging && !charging) {
            logger.info(QStringLiteral("Backup not starting, battery not charging"));
            return false;
        }
    } else {
        logger.warning(std::get<QString>(conditions.battery));
    }

    // No option controls this test: power save without charging refuses the run whatever the flags
    // say.
    if (const auto *saving = std::get_if<bool>(&conditions.powerSave)) {
        if (*saving && !charging) {
            logger.info(QStringLiteral("Backup not starting, battery save mode enabled."));
            return false;
        }
        if (*saving)
            logger.info(QStringLiteral("Battery save mode enabled, but charger connected."));
    } else {
        logger.warning(std::get<QString>(conditions.powerSave));
    }

    // The limit is inclusive: with onlyBatteryNotLow and no charger, 20 refuses and 21 passes.
    if (const auto *level = std::get_if<std::optional<int>>(&conditions.level)) {
        if (!*level) {
            logger.warning(QStringLiteral("No battery level"));
        } else if (onlyBatteryNotLow && **level <= 20) {
            if (!charging) {
                logger.info(
                    QStringLiteral("Backup not starting, battery level: ") + QString::number(**level));
                return false;
            }
            logger.info(QStringLiteral("Battery low: ") + QString::number(**level)
                + QStringLiteral(", but charger connected"));
        }
    } else {
        logger.warning(std::get<QString>(conditions.level));
    }

    // Tested before onlyWifi is looked at, so a failed read throws even when any network would do.
    const auto *connections = std::get_if<QStringList>(&conditions.connections);
    if (!connections)
        throw std::runtime_error(std::get<QString>(conditions.connections).toStdString());
    if (onlyWifi && !connections->contains(QLatin1String("wifi"))
        && !connections->contains(QLatin1String("ethernet"))) {
        logger.info(QStringLiteral("Backup not starting, wifi/ethernet not connected"));
        return false;
    }
    return true;
}

} // namespace halvane
