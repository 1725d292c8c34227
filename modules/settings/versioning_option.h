#pragma once

#include "core/util/clock.h"
#include "profiles/storage_profile.h"

#include <QFuture>
#include <QObject>

#include <chrono>
#include <functional>
#include <optional>

namespace halvane {

// True for enabled, false for suspended or never enabled, none when the check failed or took
// longer than the limit (then "Failed to detect versioning support. ... Timeout." is logged on
// the logger "warning"). The check runs on the thread pool; the limit runs on the clock, on the
// UI thread, where the future finishes. "Versioning support: " and the result are logged
// on "instance".
using VersioningCheck = std::function<std::optional<bool>(const StorageProfile &)>;
QFuture<std::optional<bool>> checkVersioningWithin(const StorageProfile &profile,
    Clock &clock = systemClock(), std::chrono::milliseconds limit = std::chrono::seconds(5),
    VersioningCheck check = {});

// What the confirmation asks after a check that did not say "enabled".
struct VersioningQuestion
{
    QString title;
    QString message;
};
VersioningQuestion versioningQuestion(const std::optional<bool> &result);
// The second, plain question before "Enable anyway" turns versioning on against the check.
VersioningQuestion versioningEnableAnywayQuestion();

} // namespace halvane
