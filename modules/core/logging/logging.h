#pragma once

#include "core/logging/log_database.h"

#include <QString>

#include <memory>

namespace halvane {

inline constexpr char kAppDatabaseFileName[] = "quarn.sqlite";

// Opens "quarn.sqlite" in the application-support folder on its database thread and keeps it
// process-wide, so that workers started later write into the same table. Throws on failure.
std::shared_ptr<LogDatabase> openAppDatabase(const QString &supportFolder);
// The database kept by openAppDatabase, or null.
std::shared_ptr<LogDatabase> appDatabase();

// Subscribes the record listener that prints each record to the console and queues it as a row,
// sets the minimum level of the logger "instance" and runs the trim. Once per process: later calls
// do nothing. Throws when the database is null or the trim fails; the listener stays subscribed
// after a failed trim.
void initLogsDatabase(const std::shared_ptr<LogDatabase> &database, int minimumLevel);
// Applies a changed "debugLogsEnabled" at once (FINEST or INFO on "instance").
void setLogsMinimumLevel(int level);

// Start-up's two logging steps: opens the application database and starts the logs table with
// the minimum level for the setting. Each failure is written to the console and reported to the
// crash-report client, and start-up goes on; gives the database, or null when it did not open.
std::shared_ptr<LogDatabase> startAppLogging(const QString &supportFolder, bool debugLogsEnabled);

} // namespace halvane
