#pragma once

namespace halvane {

// How an operation's message is shown: the plain toast or the error toast of the shell.
enum class ToastKind { plain, error };

} // namespace halvane
