#pragma once

#include <memory>

namespace halvane {

class RouteTable;
class SharingServices;
struct AppContext;

// Share links in the assembled application: the services over the hosted API's origin and the
// current profile, with the app's throttled re-wrap job. Made before the entry actions are wired.
std::unique_ptr<SharingServices> makeSharingServices(AppContext &context);
struct SharingRouteDeps;
SharingRouteDeps sharingRouteDeps(AppContext &context);
// "/share", "/shareFiles", "/links", "/s/…" and "/link/…", and share folders below them.
void registerSharingFeature(RouteTable &table, AppContext &context);

} // namespace halvane
