#include "sharing/sharing_error.h"

#include "core/network/redaction.h"

namespace halvane {

QString sharingErrorText(const std::exception &error)
{
    // Failures of presigned requests may quote their URL: keep signatures out of toasts and logs.
    return redactSecrets(QString::fromUtf8(error.what()));
}

} // namespace halvane
