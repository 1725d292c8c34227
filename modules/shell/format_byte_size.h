#pragma once

// The shell's screens name the size text by this header; it lives in core with the transfers'.
#include "core/util/format_byte_size.h"
