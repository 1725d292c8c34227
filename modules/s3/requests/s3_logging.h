#pragma once

#include <QLoggingCategory>

namespace halvane {

// Request traces of the S3 client (method and URL without its query).
Q_DECLARE_LOGGING_CATEGORY(lcS3)

} // namespace halvane
