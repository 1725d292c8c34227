#pragma once

#include "core/startup/startup_sequence.h"

namespace halvane {

struct AppContext;

// The start-up of the UI instance, step by step in its documented order.
StartupSequence buildUiStartupSequence(AppContext &context);

} // namespace halvane
