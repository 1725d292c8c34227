#pragma once

// The decimal size text ("999 B", "1 KB", "1.50 KB", "2.50 MB") is the transfer engine's
// formatByteSize; the shell's screens use that one, so one definition exists in a build.
#include "transfers/transfer_stats.h"
