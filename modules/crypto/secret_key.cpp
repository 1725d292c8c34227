/*
 * Copies a key into libsodium's guarded memory and frees it on destruction; the library must be
 * initialised before the allocation.
 */
#include "crypto/secret_key.h"

#include "crypto/crypto_error.h"
#include "crypto/sodium_runtime.h"

#include <sodium.h>

#include <cstring>

namespace halvane {

SecretKey::SecretKey(QByteArrayView key)
    : m_size(key.size())
{
    ensureSodium();
    m_data = static_cast<unsigned char *>(sodium_malloc(size_t(key.size())));
    if (!m_data)
        throw CryptoError(CryptoError::Kind::State, QString::fromLatin1(kSodiumFailureMessage));
    std::memcpy(m_data, key.data(), size_t(key.size()));
    // Must follow the copy: a later write to these pages ends the process.
    sodium_mprotect_readonly(m_data);
}

SecretKey::~SecretKey()
{
    sodium_free(m_data);
}

} // namespace halvane
