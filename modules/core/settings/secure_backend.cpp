/*
 * Keeps the process-wide secure key store behind a mutex and creates it on first use.
 */
#include "core/settings/secure_backend.h"

#include "core/settings/keychain_secure_backend.h"

#include <mutex>

namespace halvane {

namespace {
std::mutex backendMutex;
std::shared_ptr<SecureBackend> backendInstance;
} // namespace

std::shared_ptr<SecureBackend> secureBackend()
{
    std::lock_guard lock(backendMutex);
    if (!backendInstance)
        backendInstance = std::make_shared<KeychainSecureBackend>();
    return backendInstance;
}

void setSecureBackend(std::shared_ptr<SecureBackend> backend)
{
    std::lock_guard lock(backendMutex);
    // Null here makes the next secureBackend() call build a KeychainSecureBackend; callers still
    // holding the old handle keep that store alive.
    backendInstance = std::move(backend);
}

} // namespace halvane
