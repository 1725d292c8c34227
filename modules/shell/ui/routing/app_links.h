#pragma once

#include <QString>

#include <functional>

namespace halvane {

class AppRouter;

// A handler of "halvane://" links; true when it took the link. The sign-in work adds its
// link matching here; handlers run in the order added, before the shell's own mapping.
using AppLinkHandler = std::function<bool(const QString &link)>;
void addAppLinkHandler(AppLinkHandler handler);

// Routes a link given on the command line or forwarded by a second start: the handlers first,
// then the in-app location the link names ("halvane://sync" opens "/sync"). Only the link's path
// reaches the log, never its query or fragment. True when it was routed.
bool routeAppLink(AppRouter &router, const QString &link);

} // namespace halvane
