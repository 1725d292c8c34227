#include "sharing/ui/sharing_routes.h"

namespace halvane {
void registerSharingScreenshotScenes(ScreenshotScenes &) { }
}
