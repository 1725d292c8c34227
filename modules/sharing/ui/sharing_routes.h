#pragma once

namespace halvane {
class ScreenshotScenes;
void registerSharingScreenshotScenes(ScreenshotScenes &scenes);
}
