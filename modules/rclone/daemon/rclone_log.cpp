/*
 * Defines the category that lcRclone() returns, which logging rules address as "rclone".
 */
#include "rclone/daemon/rclone_log.h"

namespace halvane {

Q_LOGGING_CATEGORY(lcRclone, "rclone")

} // namespace halvane
