#pragma once

namespace halvane {

// The desktop's start-at-login registration. Both calls raise an exception derived from
// std::exception when the platform cannot be asked.
class StartAtLoginService
{
public:
    virtual ~StartAtLoginService() = default;

    virtual bool isEnabled() = 0;
    // Sets the registration up (name and command line) and enables or disables it.
    virtual void setEnabled(bool enabled) = 0;
};

} // namespace halvane
