/*
 * Holds one optional flag for the whole process under a mutex; it stays none until
 * setUseSecureStorageFlag() stores a value.
 */
#include "core/settings/use_secure_storage_flag.h"

#include <mutex>

namespace halvane {

namespace {
std::mutex flagMutex;
std::optional<bool> flagValue;
} // namespace

std::optional<bool> useSecureStorageFlag()
{
    std::lock_guard lock(flagMutex);
    return flagValue;
}

void setUseSecureStorageFlag(std::optional<bool> value)
{
    std::lock_guard lock(flagMutex);
    flagValue = value;
}

} // namespace halvane
