#pragma once

#include "browser/file_entry.h"
#include "media/ui/preview_viewer_context.h"

namespace halvane {

class RouteTable;
class ScreenshotScenes;
struct AppServices;

// The listing a preview opens on: its entries and what kind of listing they came from. The
// listing pages set it before they open a preview.
struct PreviewListing
{
    FileEntryList entries;
    bool offlinePage = false;
    bool sharedLinkPage = false;
};
void setPreviewListing(const PreviewListing &listing);
PreviewListing previewListing();

// The base context is what other features give the preview (the media player, the transfer-manager
// forms of the content calls, the menus), made once by the composition root. This is it for the
// current profile and listing, with the shell's toasts and, where no transfer manager form is
// set, the S3 content calls.
PreviewViewerContext previewContextForCurrentProfile(const PreviewViewerContext &base);

// The properties dialog's EXIF step: the whole image (from the cache, fetched when missing) read
// for its tags, then the EXIF dialog; a failed fetch shows as an error toast.
void showExifDialogForEntry(
    const PreviewViewerContext &base, const FileEntry &entry, int maxHeight, QWidget *parent);

// "/preview/:path(.*)" and "/play" over the services' preview context (an empty one without).
void registerMediaRoutes(RouteTable &table, const AppServices &services);
void registerMediaScreenshotScenes(ScreenshotScenes &scenes);

} // namespace halvane
