#pragma once

#include "core/network/http_client.h"

#include <QFuture>

#include <optional>

namespace halvane {

// Called by screens before they read or change storage, mostly without waiting. The desktop needs
// no permission step, so it completes at once with no response.
class PlatformAccessHook
{
public:
    QFuture<std::optional<HttpResponse>> asyncNoOp() const
    {
        return QtFuture::makeReadyFuture(std::optional<HttpResponse>());
    }
};

} // namespace halvane
