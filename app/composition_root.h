#pragma once

#include <functional>

namespace halvane {

struct AppContext;

// The services the modules are handed, from what start-up made: the listing pages' ties to the
// transfers and the entry actions, and the shell's actions (each from the one object that
// provides it; one this build does not have stays empty and its control is not shown).
void composeAppServices(AppContext &context);

// The root window with every feature registered, the feedback wired once and the drawer given its
// actions. After composeAppServices.
void buildRootWindow(AppContext &context);

// The tray's quit: asks first while uploads run and says how many; proceed quits.
void confirmQuitWithUploads(AppContext &context, std::function<void()> proceed);

// Tears the root down in the reverse order of its making (the AppContext destructor).
void tearDownRoot(AppContext &context);

} // namespace halvane
