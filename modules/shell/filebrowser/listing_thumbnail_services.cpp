/*
 * Holds the process-wide set of thumbnail hooks, built on first use.
 */
#include "shell/filebrowser/listing_thumbnail_services.h"

namespace halvane {

ListingThumbnailServices &ListingThumbnailServices::app()
{
    static ListingThumbnailServices services;
    return services;
}

} // namespace halvane
