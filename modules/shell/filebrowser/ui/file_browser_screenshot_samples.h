#pragma once

namespace halvane {

class FileBrowserPage;

// Rows of the screenshot scenes as the app shows them: sample thumbnails, two entries kept offline.
void useSampleRows(FileBrowserPage *page);

} // namespace halvane
