#pragma once

#include "browser/file_entry.h"
#include "profiles/storage_profile.h"

#include <QString>

namespace halvane {

class StreamingProxyError;

struct OpenPreviewOptions
{
    bool forceTextPreview = false;
    bool disableEdit = false;
    bool disableLeftRightArrowOverlay = false;
    bool offlinePage = false;
};

// "/preview/" + the encoded key, with "versionId" and each asked flag as "=1".
QString previewRouteFor(const FileEntry &entry, const OpenPreviewOptions &options);

// Opens the preview of an entry of the preview listing: refuses big rclone videos and entries
// that do not preview (with a toast), and for audio and video of an encrypted profile probes the
// object, stores the proxy URL in the listing's entry and restarts the proxy first.
void openPreview(
    const StorageProfile &profile, const FileEntry &entry, const OpenPreviewOptions &options = {});

} // namespace halvane
