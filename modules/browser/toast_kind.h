#pragma once

namespace halvane {

// How a message is shown: the plain, error or warning toast of the shell.
enum class ToastKind { plain, error, warning };

} // namespace halvane
