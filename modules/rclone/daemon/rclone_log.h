#pragma once

#include <QLoggingCategory>

namespace halvane {

// The "rclone" logger: the daemon's own log lines and the bridge's failures, always redacted.
Q_DECLARE_LOGGING_CATEGORY(lcRclone)

} // namespace halvane
