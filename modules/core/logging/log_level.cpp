/*
 * Maps numeric log levels to names and back through one table, and picks the minimum level for the
 * debug setting.
 */
#include "core/logging/log_level.h"

#include <array>
#include <utility>

namespace halvane {

namespace {

// Must stay in ascending order, since logLevelName keeps the last entry whose number is not above
// the level.
constexpr std::array<std::pair<int, const char *>, 8> kLevels { {
    { LogLevel::Finest, "FINEST" },
    { LogLevel::Finer, "FINER" },
    { LogLevel::Fine, "FINE" },
    { LogLevel::Config, "CONFIG" },
    { LogLevel::Info, "INFO" },
    { LogLevel::Warning, "WARNING" },
    { LogLevel::Severe, "SEVERE" },
    { LogLevel::Off, "OFF" },
} };

} // namespace

QString logLevelName(int level)
{
    // A level below 300 keeps this first name, so 100 gives FINEST; 850 gets past 800 but not 900
    // and gives INFO.
    const char *name = kLevels.front().second;
    for (const auto &[number, text] : kLevels) {
        if (level >= number)
            name = text;
    }
    return QString::fromLatin1(name);
}

std::optional<int> logLevelFromName(const QString &name)
{
    for (const auto &[number, text] : kLevels) {
        if (name == QLatin1String(text))
            return number;
    }
    return std::nullopt;
}

int minimumLogLevel(bool debugLogsEnabled)
{
    return debugLogsEnabled ? LogLevel::Finest : LogLevel::Info;
}

} // namespace halvane
