#pragma once

#include "browser/listings/s3_folder_listing.h"
#include "browser/listings/s3_version_listings.h"

#include <functional>
#include <optional>

namespace halvane {

// Blocking. Every object under the prefix, page by page (1000 keys, no delimiter, so the bucket is
// walked once); the listener returns false to stop. The bucket name and prefix are checked first.
void listObjectPagesRecursive(const S3Client &client, const QString &bucket, const QString &prefix,
    const std::function<bool(const ObjectListingPage &)> &onPage, const std::optional<QString> &shareId = std::nullopt,
    const std::optional<CancelToken> &cancel = std::nullopt);

// Blocking. Every version and delete marker under the prefix, page by page; false stops.
void listVersionPagesRecursive(const S3Client &client, const QString &bucket, const QString &prefix,
    const std::function<bool(const VersionListingPage &)> &onPage,
    const std::optional<CancelToken> &cancel = std::nullopt);

} // namespace halvane
