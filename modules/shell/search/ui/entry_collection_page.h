#pragma once

#include "shell/filebrowser/ui/file_browser_page.h"

namespace halvane {

// "/trash" and "/recent": the listing page over a trash or recent source, with the browse
// bar's "Cleanup trash" on the trash.
class EntryCollectionPage : public FileBrowserPage
{
    Q_OBJECT

public:
    EntryCollectionPage(std::shared_ptr<ListingPageSource> page, BrowserController *browser,
        EntryClipboard *clipboard, QWidget *parent = nullptr, FileBrowserPageServices services = {});
};

} // namespace halvane
