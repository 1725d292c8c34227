#pragma once

#include <stdexcept>

namespace halvane {

// Asking for the current profile while none is selected.
class NoCurrentProfileError : public std::runtime_error
{
public:
    NoCurrentProfileError()
        : std::runtime_error("No storage profile is selected")
    { }
};

} // namespace halvane
