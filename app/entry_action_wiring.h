#pragma once

namespace halvane {

struct AppContext;

// Gives the entry action sheets, the version sheet and the properties dialog the app-wide
// objects (the transfer manager, offline copies, the opened-files watcher) and the media
// previews they run through, and the preview page its menus. Once, after the transfer manager.
void wireEntryActions(AppContext &context);

} // namespace halvane
