/*
 * Holds the single ShellHooks instance, created with empty hooks on first call.
 */
#include "shell/shell_hooks.h"

namespace halvane {

ShellHooks &shellHooks()
{
    static ShellHooks hooks;
    return hooks;
}

} // namespace halvane
