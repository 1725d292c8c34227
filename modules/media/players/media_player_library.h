#pragma once

namespace halvane {

// Readies libmpv for this process once; later calls do nothing. Throws std::runtime_error (after
// writing the reason to the console) when the linked library cannot serve this build.
void initMediaPlayerLibrary();

} // namespace halvane
