#pragma once

class QWidget;

namespace halvane {

class BrowserController;
class TransferManager;

// Joins the listing pages to the run's transfer manager: drops and picks upload into the shown
// folder, each page gets the transfers panel over its listing (opening a folder closes it), the
// end-of-batch notice offers "View", the drawer's "Transfers" opens the panel, and finished
// uploads appear in the open listing.
void installFileBrowserTransfers(TransferManager &manager, BrowserController &browser);

} // namespace halvane
