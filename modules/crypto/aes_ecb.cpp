/*
 * Runs whole 16-byte blocks through AES in ECB mode with OpenSSL. The constructor fixes key and
 * direction in one cipher context, which apply() then reuses.
 */
#include "crypto/aes_ecb.h"

#include "crypto/crypto_error.h"

#include <openssl/evp.h>

namespace halvane {

struct AesEcb::Ctx
{
    EVP_CIPHER_CTX *ctx = nullptr;
    // EVP_CIPHER_CTX_free accepts null, so this also holds when the constructor throws over a bad
    // key length before a context exists.
    ~Ctx() { EVP_CIPHER_CTX_free(ctx); }
};

AesEcb::AesEcb(QByteArrayView key, Direction direction)
    : m_ctx(std::make_unique<Ctx>())
{
    const EVP_CIPHER *cipher = nullptr;
    switch (key.size()) {
    case 16:
        cipher = EVP_aes_128_ecb();
        break;
    case 24:
        cipher = EVP_aes_192_ecb();
        break;
    case 32:
        cipher = EVP_aes_256_ecb();
        break;
    default:
        throw CryptoError(
            CryptoError::Kind::Argument, QStringLiteral("Invalid AES key length: %1 bytes").arg(key.size()));
    }
    m_ctx->ctx = EVP_CIPHER_CTX_new();
    const auto *k = reinterpret_cast<const unsigned char *>(key.data());
    const int ok = direction == Direction::Encrypt
        ? EVP_EncryptInit_ex(m_ctx->ctx, cipher, nullptr, k, nullptr)
        : EVP_DecryptInit_ex(m_ctx->ctx, cipher, nullptr, k, nullptr);
    // With padding off, output is as long as input and decryption holds no last block back, so
    // apply() needs no final call.
    if (!m_ctx->ctx || ok != 1 || EVP_CIPHER_CTX_set_padding(m_ctx->ctx, 0) != 1)
        throw CryptoError(CryptoError::Kind::State, QStringLiteral("AES engine could not be set up"));
}

// Defaulted here because unique_ptr needs the complete Ctx to delete it.
AesEcb::~AesEcb() = default;

// Although const, it works on the object's one context, so calls on the same object must not
// overlap between threads.
void AesEcb::apply(const unsigned char *in, unsigned char *out, int len) const
{
    if (len % 16 != 0)
        throw CryptoError(CryptoError::Kind::Argument, QStringLiteral("AES input is not whole blocks"));
    int outLen = 0;
    // ECB keeps no state between blocks, so one context serves any number of calls.
    if (EVP_CipherUpdate(m_ctx->ctx, out, &outLen, in, len) != 1 || outLen != len)
        throw CryptoError(CryptoError::Kind::State, QStringLiteral("AES block operation failed"));
}

} // namespace halvane
