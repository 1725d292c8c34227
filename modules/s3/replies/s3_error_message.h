#pragma once

#include <QString>

#include <exception>

namespace halvane {

// The text the transfer views show for a failure: "Error code: ... Status: ... Body: ..." for
// S3 error replies, the failure's own text otherwise. Secrets are removed.
QString s3ErrorMessage(const std::exception &failure);

} // namespace halvane
