#pragma once

#include <QString>

#include <optional>

namespace halvane {

// Numeric log levels; a record passes a logger when its number is at least the logger's minimum.
namespace LogLevel {
inline constexpr int Finest = 300;
inline constexpr int Finer = 400;
inline constexpr int Fine = 500;
inline constexpr int Config = 700;
inline constexpr int Info = 800;
inline constexpr int Warning = 900;
inline constexpr int Severe = 1000;
inline constexpr int Off = 2000;
} // namespace LogLevel

// "FINEST" … "OFF"; a number between the named levels takes the name of the level below it.
QString logLevelName(int level);
std::optional<int> logLevelFromName(const QString &name);

// The minimum of the logger "instance": FINEST with debug logs on, else INFO.
int minimumLogLevel(bool debugLogsEnabled);

} // namespace halvane
