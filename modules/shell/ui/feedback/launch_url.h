#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace halvane {

// Opens the address with the desktop's opener. Only http, https and mailto addresses go there;
// anything else (file:, a custom scheme, a bare path) is refused, logged, and gives false, as
// does a failure of the opener ("URL: <address> couldn't be launched due to: <error>").
bool launchUrlSafely(const QString &address);

// The opener behind launchUrlSafely; QDesktopServices::openUrl by default. For tests.
void setUrlOpener(std::function<bool(const QUrl &)> opener);

} // namespace halvane
