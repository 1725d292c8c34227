#pragma once

namespace halvane {

// Registers the shipped assets (":/assets/..."); the core library is static, so its resources
// are registered on first use rather than by a static initialiser the linker may drop.
void initAssets();

} // namespace halvane
