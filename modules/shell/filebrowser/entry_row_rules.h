#pragma once

#include "browser/file_entry.h"
#include "browser/listing_page_source.h"
#include "profiles/storage_profile.h"

#include <QString>

#include <optional>

namespace halvane {

// The trash of a profile that keeps versions: hosted, or supportVersioning true or unset. Its
// rows show their folder, never a thumbnail, and files there do not open.
bool isVersionedTrashPage(const ListingPageSource &page, const std::optional<StorageProfile> &profile);

// Search, recent and versioned trash rows name the folder of each entry under its details.
bool showsEntryDirectory(const ListingPageSource &page, const std::optional<StorageProfile> &profile);
// The directory part of the entry's decrypted path; empty for entries at the top.
QString entryDirectoryText(const FileEntry &entry);

// Whether the row shows a picture in place of its type icon. Images and PDFs on share pages
// always; elsewhere with "showImagesThumbnail" and the profile's thumbnailsGenerationEnabled
// (unset counts as on); never in a versioned trash. heic/heif photos and videos keep their type
// icon on the desktop (no HEIC converter, no frame grabber for listings), so "showVideosThumbnail"
// changes nothing here.
bool entryShowsPicture(const FileEntry &entry, const ListingPageSource &page,
    const std::optional<StorageProfile> &profile, bool showImagesSetting);

// Whether a thumbnail generated for the row is also stored in the bucket: not when the profile
// says so (thumbnailRemoteSave false) and never from share or offline pages.
bool thumbnailUploadAllowed(const StorageProfile &profile, const ListingPageSource &page);

} // namespace halvane
