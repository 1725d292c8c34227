#pragma once

#include <optional>

namespace halvane {

// The process's copy of the "useSecureStorage" preference: none or true selects the
// operating system's secure store, false the preferences store. SecureSettingsStore reads
// it on every call, so a change applies to the next call.
std::optional<bool> useSecureStorageFlag();
void setUseSecureStorageFlag(std::optional<bool> value);

} // namespace halvane
