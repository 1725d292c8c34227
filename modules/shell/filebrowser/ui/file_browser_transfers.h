#pragma once

class QWidget;

namespace halvane {

class BrowserController;
class TransferManager;
struct FileBrowserPageServices;

// Joins the listing pages to the run's transfer manager: the end-of-batch notice offers "View"
// and finished uploads appear in the open listing.
void installFileBrowserTransfers(TransferManager &manager, BrowserController &browser);

// The pages' side of the transfers: drops and picks upload into the shown folder, each page gets
// the transfers panel over its listing, and opening a folder closes it.
void addTransferServices(FileBrowserPageServices &services, TransferManager &manager);

// The drawer's "Transfers" and the notification tap.
void openTransfersPanel();

} // namespace halvane
