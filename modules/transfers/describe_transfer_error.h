#pragma once

#include "browser/worker_failure.h"
#include "profiles/storage_profile.h"

#include <QString>

#include <exception>
#include <optional>

namespace halvane {

// The user text of a failed transfer, and the short notice a 403 also shows at once.
struct TransferErrorText
{
    QString message;
    std::optional<QString> notice;
};

TransferErrorText describeTransferError(
    std::exception_ptr failure, const std::optional<StorageProfile> &profile = std::nullopt);

} // namespace halvane
