#pragma once

namespace halvane {

// Gives the listings' thumbnail loader the media caches and the bucket's ".thumb" objects of S3
// and hosted profiles. Idempotent.
void installListingThumbnails();

} // namespace halvane
