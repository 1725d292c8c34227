#pragma once

// Internal to core: hands a trust context's certificates to one libcurl transfer.

#include <memory>

typedef void CURL;

namespace halvane {

class TrustedCaContext;

void installTrustedCa(CURL *curl, const std::shared_ptr<const TrustedCaContext> &context);

} // namespace halvane
