#include "crypto/sodium_runtime.h"

#include "crypto/crypto_error.h"

#include <sodium.h>

#include <mutex>

namespace halvane {

void ensureSodium()
{
    static std::once_flag once;
    static int result = -1;
    std::call_once(once, [] { result = sodium_init(); });
    // 1 means another caller initialised it already, which is just as good.
    if (result != 0 && result != 1)
        throw CryptoError(CryptoError::Kind::State, QString::fromLatin1(kSodiumFailureMessage));
}

} // namespace halvane
