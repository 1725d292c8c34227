#pragma once

namespace halvane {

// The screenless instance ("--background-service") with the photo backup joined: its own
// application object, then the backup over the instance's profile and the stored picture folders.
int runBackgroundInstance(int argc, char **argv);

} // namespace halvane
