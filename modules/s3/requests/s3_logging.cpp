/*
 * Defines the S3 log category; debug traces stay off until enabled.
 */
#include "s3/requests/s3_logging.h"

namespace halvane {

Q_LOGGING_CATEGORY(lcS3, "halvane.s3", QtInfoMsg)

} // namespace halvane
