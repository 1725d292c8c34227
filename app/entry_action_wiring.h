#pragma once

namespace halvane {

struct AppContext;

// The listing pages' objects over the run's transfer manager: storage operations, the file
// index, the browser controller and clipboard, the offline copies and the opened-files watcher,
// installed as the application's browser context. Once, after the transfer manager.
void makeListingObjects(AppContext &context);

// Gives the entry action sheets, the version sheet and the properties dialog the app-wide
// objects (the transfer manager, offline copies, the opened-files watcher) and the media
// previews they run through, and the preview context its menus and content calls. Once, after
// makeListingObjects.
void wireEntryActions(AppContext &context);

} // namespace halvane
