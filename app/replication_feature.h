#pragma once

#include <memory>

namespace halvane {

class ListingReplication;
struct AppContext;

// Listing replication in the assembled application, over the hosted API's lease, the browser and
// the transfer manager's new entries; restarted with each profile switch. None without the
// account's services or an installation id.
std::unique_ptr<ListingReplication> makeListingReplication(AppContext &context);

} // namespace halvane
