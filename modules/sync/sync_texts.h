#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

namespace halvane {

// "1 hour, 30 minutes": each non-zero unit from years down to seconds (a year is 365.25 days,
// a month 30.4375 days), joined by ", ".
QString humanizeInterval(std::chrono::seconds interval);
// "in 5 minutes", "5 minutes ago", "just now".
QString syncRelativeTime(const QDateTime &when, const QDateTime &now);
// "Dec 31 2026 23:40" in en_US, local time.
QString syncDateText(const QDateTime &when);

// Deletes a bisync lock file, but only one inside rclone's own cache folder ("<cache>/bisync/…
// .lck", no link): the path comes from an error text and is never trusted further. Gives the
// failure text; none when deleted or when the file is already gone.
std::optional<QString> deleteBisyncLockFile(const QString &path, const QString &rcloneCacheDir);

} // namespace halvane
