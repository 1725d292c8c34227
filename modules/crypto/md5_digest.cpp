/*
 * Computes an MD5 step by step in an OpenSSL context, which is set up on construction, fed by
 * addData and finalised by result.
 */
#include "crypto/md5_digest.h"

#include "crypto/crypto_error.h"

#include <openssl/evp.h>

namespace halvane {

struct Md5Digest::Ctx
{
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    ~Ctx() { EVP_MD_CTX_free(ctx); }
};

Md5Digest::Md5Digest()
    : m_ctx(std::make_unique<Ctx>())
{
    if (!m_ctx->ctx || EVP_DigestInit_ex(m_ctx->ctx, EVP_md5(), nullptr) != 1)
        throw CryptoError(CryptoError::Kind::State, QStringLiteral("MD5 could not be set up"));
}

// Defaulted here, where Ctx is a complete type, as unique_ptr needs for deleting it.
Md5Digest::~Md5Digest() = default;
// A moved-from object has no context left: only assign to it or destroy it.
Md5Digest::Md5Digest(Md5Digest &&) noexcept = default;
Md5Digest &Md5Digest::operator=(Md5Digest &&) noexcept = default;

void Md5Digest::addData(QByteArrayView bytes)
{
    if (!bytes.isEmpty())
        EVP_DigestUpdate(m_ctx->ctx, bytes.data(), size_t(bytes.size()));
}

QByteArray Md5Digest::result()
{
    QByteArray out(16, Qt::Uninitialized);
    unsigned int len = 0;
    EVP_DigestFinal_ex(m_ctx->ctx, reinterpret_cast<unsigned char *>(out.data()), &len);
    return out;
}

} // namespace halvane
