#pragma once

#include <QString>

namespace halvane {

// The application's version name, as the package gives it.
QString appVersion();
// The product name shown in titles and sent in the user agent.
QString productName();

} // namespace halvane
