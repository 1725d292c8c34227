#pragma once

#include "core/settings/shared_enums.h"

#include <QPalette>

namespace halvane {

// The palette of a theme mode; black is the dark theme on a pure black background.
QPalette paletteFor(ThemeModeCustom mode, const QPalette &systemPalette);

// Applies the theme to the whole application (Fusion style, so that every platform looks alike).
void applyTheme(ThemeModeCustom mode);

} // namespace halvane
