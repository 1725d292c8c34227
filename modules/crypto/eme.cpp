/*
 * Enciphers or deciphers a short run of 16-byte blocks as one unit, so that a change in one input
 * block affects the whole output. Each block is masked and run through the block cipher, the
 * results are mixed with the tweak into one value, that value is spread back over the blocks, and
 * a second cipher pass and the same masks finish the job. The direction depends solely on the
 * block engine passed in.
 */
#include "crypto/eme.h"

#include "crypto/aes_ecb.h"
#include "crypto/name_cipher_error.h"

#include <cstring>
#include <vector>

namespace halvane {

namespace {

constexpr int kBlock = 16;
constexpr int kMaxBlocks = 128;

void xorInto(unsigned char *dst, const unsigned char *a, const unsigned char *b)
{
    for (int i = 0; i < kBlock; ++i)
        dst[i] = a[i] ^ b[i];
}

} // namespace

void gfDouble(const unsigned char in[16], unsigned char out[16])
{
    // The copy lets in and out be the same buffer, as emeTransform uses it.
    unsigned char x[16];
    std::memcpy(x, in, 16);
    // The bit shifted out of byte 15 comes back as 0x87 in byte 0: a lone 0x80 in byte 15 becomes
    // 0x87 in byte 0 and zeros elsewhere.
    out[0] = static_cast<unsigned char>((x[0] << 1) ^ ((x[15] & 0x80) ? 0x87 : 0));
    for (int j = 1; j < 16; ++j)
        out[j] = static_cast<unsigned char>((x[j] << 1) | (x[j - 1] >> 7));
}

QByteArray emeTransform(
    const AesEcb &blockEngine, const AesEcb &tableEngine, QByteArrayView tweak, QByteArrayView data)
{
    if (tweak.size() != kBlock)
        throw NameCipherError(
            QStringLiteral("Tweak must be 16 bytes long, is ") + QString::number(tweak.size()));
    if (data.size() % kBlock != 0)
        throw NameCipherError(
            QStringLiteral("Data P must be a multiple of 16 long, is ") + QString::number(data.size()));
    const int m = int(data.size() / kBlock);
    if (m < 1 || m > kMaxBlocks)
        throw NameCipherError(QStringLiteral("EME operates on 1 to ") + QString::number(kMaxBlocks)
            + QStringLiteral(" block-cipher blocks, you passed ") + QString::number(m));

    const auto *t = reinterpret_cast<const unsigned char *>(tweak.data());
    const auto *p = reinterpret_cast<const unsigned char *>(data.data());

    // L1..Lm: doublings of the encrypted zero block, starting with the first doubling.
    std::vector<unsigned char> l(size_t(m) * kBlock);
    unsigned char li[kBlock] = {};
    // The masks come from the table engine because decryption needs the same ones as encryption.
    tableEngine.apply(li, li, kBlock);
    for (int j = 0; j < m; ++j) {
        gfDouble(li, li);
        std::memcpy(&l[size_t(j) * kBlock], li, kBlock);
    }

    QByteArray out(data.size(), Qt::Uninitialized);
    auto *c = reinterpret_cast<unsigned char *>(out.data());

    // PPP_j = E(P_j xor L_j), all blocks in one call.
    for (int j = 0; j < m; ++j)
        xorInto(c + j * kBlock, p + j * kBlock, &l[size_t(j) * kBlock]);
    blockEngine.apply(c, c, m * kBlock);

    // MP is the tweak xored with all PPP blocks, which ties each block to the others.
    unsigned char mp[kBlock];
    std::memcpy(mp, t, kBlock);
    for (int j = 0; j < m; ++j)
        xorInto(mp, mp, c + j * kBlock);
    unsigned char mc[kBlock];
    blockEngine.apply(mp, mc, kBlock);
    unsigned char mm[kBlock];
    xorInto(mm, mp, mc);

    // CCC_j = PPP_j xor 2^(j-1)·M for j >= 2, in place.
    for (int j = 1; j < m; ++j) {
        // Doubling comes before use, so block index 1 gets 2M and index 2 gets 4M.
        gfDouble(mm, mm);
        xorInto(c + j * kBlock, c + j * kBlock, mm);
    }
    // Chosen so that the tweak xored with all CCC blocks equals MC, which is how the reverse
    // direction gets MC back.
    unsigned char ccc1[kBlock];
    xorInto(ccc1, mc, t);
    for (int j = 1; j < m; ++j)
        xorInto(ccc1, ccc1, c + j * kBlock);
    std::memcpy(c, ccc1, kBlock);

    // C_j = E(CCC_j) xor L_j.
    blockEngine.apply(c, c, m * kBlock);
    for (int j = 0; j < m; ++j)
        xorInto(c + j * kBlock, c + j * kBlock, &l[size_t(j) * kBlock]);
    return out;
}

} // namespace halvane
