/*
 * Builds the exceptions, storing their text as UTF-8 for message() to read back.
 */
#include "rclone/daemon/rclone_error.h"

namespace halvane {

RcloneError::RcloneError(const QString &message)
    : std::runtime_error(message.toStdString())
{ }

RcloneDeleteSkippedError::RcloneDeleteSkippedError()
    : RcloneError(replyText())
{ }

} // namespace halvane
