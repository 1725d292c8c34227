/*
 * Checks AES key wrap and unwrap against the RFC 3394 vectors, against OpenSSL and against wrong
 * or malformed input. Wrapping takes the raw key and a base64 KEK and gives raw bytes, while
 * unwrapping takes both of its arguments as base64, so b64 sits between the two calls. A failed
 * unwrap has to end in a CryptoError and not in some other key.
 */
#include "crypto/aes_key_wrap.h"
#include "crypto/crypto_error.h"
#include "crypto/secure_random.h"

#include <QRegularExpression>

#include <openssl/evp.h>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

QString b64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// OpenSSL's own RFC 3394 implementation, as an independent reference.
QByteArray opensslWrap(const QByteArray &key, const QByteArray &kek)
{
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    // Wrap ciphers need this flag on the context, so it is set before the init.
    EVP_CIPHER_CTX_set_flags(ctx, EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
    // With a null IV OpenSSL uses the default initial value of the standard, which is what the
    // tested functions must use too if the results are to agree.
    EVP_EncryptInit_ex(
        ctx, EVP_aes_256_wrap(), nullptr, reinterpret_cast<const unsigned char *>(kek.data()), nullptr);
    // Wrapping adds one 8-byte block, so a 32-byte key gives 40 bytes.
    QByteArray out(key.size() + 8, '\0');
    int len = 0;
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()), &len,
        reinterpret_cast<const unsigned char *>(key.data()), int(key.size()));
    EVP_CIPHER_CTX_free(ctx);
    out.resize(len);
    return out;
}

} // namespace

TEST(AesKeyWrap, Rfc3394Vectors)
{
    struct Case
    {
        const char *kek, *key, *wrapped;
    };
    const Case cases[] = {
        // 4.1: 128-bit key data, 128-bit KEK
        { "000102030405060708090A0B0C0D0E0F", "00112233445566778899AABBCCDDEEFF",
            "1FA68B0A8112B447AEF34BD8FB5A7B829D3E862371D2CFE5" },
        // 4.3: 128-bit key data, 256-bit KEK
        { "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F",
            "00112233445566778899AABBCCDDEEFF", "64E8C3F9CE0F5BA263E9777905818A2A93C8191E7D6E8AE7" },
        // 4.6: 256-bit key data, 256-bit KEK
        { "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F",
            "00112233445566778899AABBCCDDEEFF000102030405060708090A0B0C0D0E0F",
            "28C9F404C4B810F4CBCCB35CFB87F8263F5786E2D80ED326CBC7F0E71A99F43BFB988B9B7A02DD21" },
    };
    for (const Case &c : cases) {
        const QByteArray kek = QByteArray::fromHex(c.kek);
        const QByteArray key = QByteArray::fromHex(c.key);
        const QByteArray wrapped = QByteArray::fromHex(c.wrapped);
        // toHex gives lower case and the vectors are in upper case, hence toUpper.
        EXPECT_EQ(aesKeyWrap(key, b64(kek)).toHex().toUpper(), QByteArray(c.wrapped));
        EXPECT_EQ(aesKeyUnwrap(b64(wrapped), b64(kek)), key);
    }
}

TEST(AesKeyWrap, AgreesWithOpensslOnRandomKeys)
{
    // Many random keys also meet registers whose high bytes are zero during unwrap.
    for (int i = 0; i < 300; ++i) {
        const QByteArray kek = secureRandomBytes(32);
        const QByteArray key = secureRandomBytes(32);
        const QByteArray wrapped = aesKeyWrap(key, b64(kek));
        // ASSERT ends the test at the first bad round, where EXPECT could report hundreds of them.
        ASSERT_EQ(wrapped.size(), 40);
        ASSERT_EQ(wrapped, opensslWrap(key, kek));
        ASSERT_EQ(aesKeyUnwrap(b64(wrapped), b64(kek)), key);
    }
}

TEST(AesKeyWrap, WrongKeyOrDamageGivesInvalidKeyIv)
{
    const QByteArray kek = secureRandomBytes(32);
    const QByteArray wrapped = aesKeyWrap(secureRandomBytes(32), b64(kek));
    QByteArray damaged = wrapped;
    // Flips one bit in the third of the five 8-byte blocks. The size stays valid, so only the
    // integrity check of the unwrap can notice it.
    damaged[20] = char(damaged[20] ^ 0x01);
    const QRegularExpression message(QStringLiteral("^Invalid key IV: [0-9]+$"));
    // The first pair is an intact wrap under a wrong key, the second a damaged wrap under the
    // right key. Both must fail in the same way.
    for (const auto &[input, key] :
        { std::pair { wrapped, secureRandomBytes(32) }, std::pair { damaged, kek } }) {
        try {
            aesKeyUnwrap(b64(input), b64(key));
            // Reached only if nothing was thrown. ADD_FAILURE lets the loop go on to the other
            // pair.
            ADD_FAILURE() << "unwrapped";
        } catch (const CryptoError &error) {
            EXPECT_EQ(error.kind(), CryptoError::Kind::Format);
            EXPECT_TRUE(message.match(error.message()).hasMatch()) << error.message().toStdString();
        }
    }
}

TEST(AesKeyWrap, MalformedInputsAreRefused)
{
    const QString kek = b64(QByteArray(32, 'k'));
    EXPECT_THROW(aesKeyUnwrap(QStringLiteral("*not base64*"), kek), CryptoError);
    EXPECT_THROW(aesKeyUnwrap(b64(QByteArray(41, 'x')), kek), CryptoError); // not whole 8-byte blocks
    EXPECT_THROW(aesKeyUnwrap(b64(QByteArray(16, 'x')), kek), CryptoError); // too short to hold a key
    EXPECT_THROW(aesKeyWrap(QByteArray(32, 'x'), b64(QByteArray(20, 'k'))), CryptoError); // no AES key size
    // 30 bytes are not whole 8-byte blocks, so the key cannot be wrapped.
    EXPECT_THROW(aesKeyWrap(QByteArray(30, 'x'), kek), CryptoError);
}
