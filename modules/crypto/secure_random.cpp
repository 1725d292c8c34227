/*
 * Fills a buffer with random bytes from libsodium, once the library is initialised.
 */
#include "crypto/secure_random.h"

#include "crypto/crypto_error.h"
#include "crypto/sodium_runtime.h"

#include <sodium.h>

namespace halvane {

QByteArray secureRandomBytes(qsizetype n)
{
    // A negative count would turn into a huge size_t below.
    if (n < 0)
        throw CryptoError(
            CryptoError::Kind::Argument, QStringLiteral("Invalid argument (n): must not be negative"));
    ensureSodium();
    QByteArray out(n, Qt::Uninitialized);
    randombytes_buf(out.data(), size_t(n));
    return out;
}

} // namespace halvane
