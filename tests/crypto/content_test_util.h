/*
 * Supplies the content tests with repeatable plaintext and with a second reader of the object
 * format. The reader takes the version from byte 7, gets the content key, opens the chunks under a
 * rising counter and, for V2, the footer under the counter that follows the last chunk. An error
 * that the encryptor and decryptor have in common, and that a round trip would hide, still shows
 * here.
 */
#pragma once

#include <QByteArray>

#include <openssl/evp.h>
#include <sodium.h>

#include <random>

namespace halvane::test {

// Plaintext that differs from chunk to chunk, so a chunk swapped or repeated would show.
inline QByteArray patternBytes(qsizetype size, unsigned seed = 1)
{
    QByteArray out(size, Qt::Uninitialized);
    // The generator gives the same sequence for the same seed on every platform, so a failure can
    // be repeated.
    std::mt19937 random(seed);
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char(random());
    return out;
}

// The format read by hand with libsodium and OpenSSL's key unwrap, independent of the
// module's stream code: returns the plaintext, or an empty optional when any seal fails.
inline std::optional<QByteArray> openByHand(const QByteArray &object, const QByteArray &dataKey)
{
    const bool v2 = object.size() >= 8 && object[7] == 1;
    const qsizetype header = v2 ? 75 : 32;
    const qsizetype nonceSize = v2 ? 23 : 24;
    // Shorter objects are turned away first, since the reads of the nonce, wrapped key and footer
    // below rely on this size.
    if (object.size() < header + (v2 ? 33 : 0))
        return std::nullopt;
    QByteArray key = dataKey;
    if (v2) {
        EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
        EVP_CIPHER_CTX_set_flags(ctx, EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
        EVP_DecryptInit_ex(ctx, EVP_aes_256_wrap(), nullptr,
            reinterpret_cast<const unsigned char *>(dataKey.data()), nullptr);
        key = QByteArray(40, '\0');
        int len = 0;
        // The wrapped key follows the nonce at 8 + 23 = 31. Its 40 bytes unwrap to 32, which is
        // why len is checked and the buffer cut.
        const int ok = EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char *>(key.data()), &len,
            reinterpret_cast<const unsigned char *>(object.data() + 31), 40);
        EVP_CIPHER_CTX_free(ctx);
        if (ok != 1 || len != 32)
            return std::nullopt;
        key.resize(32);
    }
    const QByteArray base = object.mid(8, nonceSize);
    const auto nonceFor = [&](quint64 counter, bool flag) {
        QByteArray nonce = base;
        // Adds the counter with the lowest byte first and folds each carry into what is left of
        // it. A byte ff with counter 1 gives 0x100, so the byte becomes 00 and the counter 1 goes
        // to the next byte.
        for (qsizetype i = 0; i < nonce.size() && counter; ++i) {
            const unsigned sum = static_cast<unsigned char>(nonce[i]) + (counter & 0xff);
            nonce[i] = char(sum & 0xff);
            counter = (counter >> 8) + (sum >> 8);
        }
        if (v2)
            nonce.append(char(flag ? 1 : 0));
        return nonce;
    };
    const qsizetype end = object.size() - (v2 ? 33 : 0);
    QByteArray plain;
    quint64 counter = 0;
    for (qsizetype at = header; at < end; ++counter) {
        const qsizetype len = std::min<qsizetype>(65552, end - at);
        QByteArray out(len - 16, '\0');
        // Only a short chunk has flag 1. A full one has flag 0 even when it is the last.
        const QByteArray nonce = nonceFor(counter, len < 65552);
        // The length is tested first, so a chunk without data returns before its empty output
        // buffer is used.
        if (len <= 16
            || crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(out.data()),
                   reinterpret_cast<const unsigned char *>(object.data() + at), quint64(len),
                   reinterpret_cast<const unsigned char *>(nonce.data()),
                   reinterpret_cast<const unsigned char *>(key.data()))
                != 0)
            return std::nullopt;
        plain += out;
        at += len;
    }
    if (v2) {
        QByteArray digest(16, '\0');
        // The counter now equals the number of chunks, and the footer is always sealed with flag
        // 1.
        const QByteArray nonce = nonceFor(counter, true);
        // One byte for the kind of hash, then 16 bytes of tag and 16 of digest, 33 in all.
        if (object[end] != 1
            || crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(digest.data()),
                   reinterpret_cast<const unsigned char *>(object.data() + end + 1), 32,
                   reinterpret_cast<const unsigned char *>(nonce.data()),
                   reinterpret_cast<const unsigned char *>(key.data()))
                != 0)
            return std::nullopt;
        unsigned char md5[16];
        unsigned int md5Len = 0;
        EVP_Digest(plain.data(), size_t(plain.size()), md5, &md5Len, EVP_md5(), nullptr);
        if (digest != QByteArray(reinterpret_cast<char *>(md5), 16))
            return std::nullopt;
    }
    return plain;
}

} // namespace halvane::test
