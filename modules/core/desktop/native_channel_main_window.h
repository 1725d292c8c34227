#pragma once

#include "core/desktop/native_channel.h"

namespace halvane {

// Asks the host to move the application to the background (the back action at the root).
// On a host without the method the channel error goes to the debug output; nothing else
// depends on the call.
void moveAppToBackground(NativeChannel &channel);
void moveAppToBackground();

} // namespace halvane
