#pragma once

#include <QString>

#include <optional>

namespace halvane {

// The number of a version text "a.b.c": a·100000 + b·1000 + c. Every part separated by "." must
// be a decimal integer (an optional sign and white space around it allowed); parts after the
// third do not count. None for fewer than three parts, a part that is not an integer ("4-beta",
// "3+45"), or a number too large to hold. Parts of 1000 or more spill into the next weight.
std::optional<qint64> versionNumber(const QString &version);

// Whether the server's version is newer than both the installed one and the one the user
// acknowledged (when there is one); none when any of them is unreadable.
std::optional<bool> isNewerRelease(const QString &serverVersion, const QString &installedVersion,
    const std::optional<QString> &acknowledgedVersion);

} // namespace halvane
