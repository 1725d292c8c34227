#pragma once

// One size text for every screen; it lives in the core so that the transfer engine shares it.
#include "core/util/format_byte_size.h"
