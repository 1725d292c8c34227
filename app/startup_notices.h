#pragma once

namespace halvane {

struct AppContext;

// After the window is up: the problems of guarded start-up steps the user must know of (a cache
// folder that could not be prepared) and the "Secure storage not available" notice while this
// run keeps sensitive settings in the preferences file. Dialogs open without blocking.
void showStartupNotices(AppContext &context);

} // namespace halvane
