// The object format and the cipher state: layouts, sizes, nonces, set-once fields.
#include "content_test_util.h"

#include "crypto/content_cipher_stream.h"
#include "crypto/content_encryptor.h"
#include "crypto/content_format.h"
#include "crypto/crypto_error.h"
#include "crypto/secure_random.h"

#include <QList>

#include <gtest/gtest.h>

using namespace halvane;
using halvane::test::openByHand;
using halvane::test::patternBytes;

namespace {

// Sizes on both sides of the 65536-byte chunk boundaries, where the number of chunks changes,
// besides the empty object and one with three full chunks and a short one.
const qint64 kSizes[] = { 0, 1, 65535, 65536, 65537, 131072, 131073, 3 * 65536 + 100 };

QByteArray encryptWhole(bool v2, const QByteArray &dataKey, const QByteArray &plain)
{
    ContentEncryptor encryptor = ContentEncryptor::create(v2, dataKey);
    QByteArray out = encryptor.push(plain);
    // finish must follow the last push and append to the same buffer, as the end of the object is
    // written only here.
    encryptor.finish(out);
    return out;
}

} // namespace

TEST(ContentFormat, ObjectsOpenByHandAndHaveTheAnnouncedSize)
{
    const QByteArray dataKey = secureRandomBytes(32);
    for (const bool v2 : { false, true }) {
        for (const qint64 n : kSizes) {
            const QByteArray plain = patternBytes(n);
            const QByteArray object = encryptWhole(v2, dataKey, plain);
            EXPECT_EQ(object.size(), encryptedSizeFromPlain(n, v2)) << n;
            // The length 8 is given because the literal contains a zero byte, at which a plain C
            // string would end. Byte 7 is the version.
            EXPECT_EQ(object.left(8), QByteArray(v2 ? "RCLONE\0\1" : "RCLONE\0\0", 8));
            if (v2) {
                // The V2 header has 8 bytes of magic and version, 23 of nonce and 40 of wrapped
                // key, so its last four bytes start at 71.
                EXPECT_EQ(object.mid(71, 4), QByteArray("\1\0\0\0", 4));
            }
            const auto opened = openByHand(object, dataKey);
            EXPECT_TRUE(opened && *opened == plain) << "v2=" << v2 << " n=" << n;
        }
    }
}

TEST(ContentFormat, EmptyObjectsAreHeaderAndFooter)
{
    // V1 has 8 + 24 = 32 header bytes and no footer. V2 has 75 header bytes and a footer of 33,
    // together 108.
    EXPECT_EQ(encryptedSizeFromPlain(0, false), 32);
    EXPECT_EQ(encryptedSizeFromPlain(0, true), 108);
    // Each chunk grows by a 16-byte tag, so a full one takes 65536 + 16 = 65552 bytes.
    EXPECT_EQ(encryptedSizeFromPlain(65536, false), 32 + 65552);
    // The 65537th byte opens a second chunk of 1 + 16 = 17 bytes.
    EXPECT_EQ(encryptedSizeFromPlain(65537, true), 75 + 65552 + 17 + 33);
}

TEST(ContentFormat, SizeFormulasInvertEachOther)
{
    QList<qint64> sizes;
    for (qint64 n = 0; n < 140000; n += 997)
        sizes << n;
    // For k = 0 this also adds -1, which the loop below leaves out because encryptedSizeFromPlain
    // throws on a negative size.
    for (qint64 k = 0; k < 5; ++k)
        sizes << k * 65536 - 1 << k * 65536 << k * 65536 + 1;
    // A size beyond 32 bits, which would come back wrong if a formula went through an int.
    sizes << (qint64(1) << 40) + 12345;
    for (const bool v2 : { false, true }) {
        for (const qint64 n : sizes) {
            if (n >= 0) {
                EXPECT_EQ(plainSizeFromEncrypted(encryptedSizeFromPlain(n, v2), v2), n) << n;
            }
        }
    }
}

TEST(ContentFormat, ImpossibleEncryptedSizesAreRefused)
{
    struct Case
    {
        qint64 size;
        bool v2;
    };
    // A chunk holds at least one byte and its tag, so a rest of 1 to 16 bytes after the header or
    // a full chunk cannot occur. For V2 the footer counts as well: 124 = 75 + 33 + 16 would be a
    // tag without data, and 32 is below the smallest size of 108.
    const Case refused[] = {
        { -1, false },
        { 0, false },
        { 31, false },
        { 33, false },
        { 48, false },
        { 32 + 65552 + 1, false },
        { 32 + 65552 + 16, false },
        { 107, true },
        { 109, true },
        { 124, true },
        { 32, true },
    };
    for (const Case &c : refused) {
        try {
            plainSizeFromEncrypted(c.size, c.v2);
            ADD_FAILURE() << c.size << " accepted";
        } catch (const CryptoError &error) {
            EXPECT_EQ(error.kind(), CryptoError::Kind::Format);
        }
    }
    EXPECT_EQ(plainSizeFromEncrypted(32, false), 0);
    // 49 = 32 + 16 + 1, the smallest V1 object with content.
    EXPECT_EQ(plainSizeFromEncrypted(49, false), 1);
    EXPECT_EQ(plainSizeFromEncrypted(108, true), 0);
    EXPECT_EQ(plainSizeFromEncrypted(32 + 65552 + 17, false), 65537);
    EXPECT_THROW(encryptedSizeFromPlain(-1, false), CryptoError);
}

TEST(ContentFormat, NonceAdditionCarries)
{
    struct Case
    {
        const char *nonce;
        qint64 add;
        const char *expected;
    };
    // The nonce counts with its lowest byte first. In ff0000 + 2 the first byte becomes 0x101, so
    // 01 stays and 1 is carried into the second byte, giving 010100. The last case carries through
    // nine bytes, more than the eight of the added number.
    const Case cases[] = {
        { "ffff00", 1, "000001" },
        { "ff0000", 2, "010100" },
        { "000000", 0x10203, "030201" },
        { "ffffff", 1, "000000" }, // the carry out of the last byte is dropped
        { "feffffffffffffffff00", 2, "00000000000000000001" },
    };
    for (const Case &c : cases) {
        QByteArray nonce = QByteArray::fromHex(c.nonce);
        addToNonce(nonce, c.add);
        EXPECT_EQ(nonce.toHex(), QByteArray(c.expected)) << c.nonce;
    }
    QByteArray nonce(24, '\0');
    try {
        addToNonce(nonce, -1);
        FAIL();
    } catch (const CryptoError &error) {
        EXPECT_EQ(error.kind(), CryptoError::Kind::Argument);
        EXPECT_TRUE(error.message().contains(QStringLiteral("(n)")));
    }
}

TEST(ContentFormat, V2FlagsAndFooterCounterAtTheBoundary)
{
    // 65536 bytes: one full chunk with flag 0 and the footer at counter 1. 65537: a full chunk,
    // a 1-byte chunk with flag 1 at counter 1, the footer at counter 2. openByHand checks exactly
    // these nonces, so here we only pin the counters the state ends on.
    const QByteArray dataKey = secureRandomBytes(32);
    for (const auto &[n, chunks] : { std::pair { 65536, 1 }, std::pair { 65537, 2 } }) {
        ContentEncryptor encryptor = ContentEncryptor::create(true, dataKey);
        QByteArray object = encryptor.push(patternBytes(n));
        encryptor.finish(object);
        // The counter starts at 0 and moves on once per chunk. Sealing the footer uses the value
        // reached but does not advance it.
        EXPECT_EQ(encryptor.stream().chunkCounter(), quint64(chunks));
        EXPECT_TRUE(openByHand(object, dataKey).has_value());
    }
}

TEST(ContentCipherStream, SetOnceFieldsNameThemselves)
{
    ContentCipherStream stream(false);
    try {
        stream.contentKey();
        FAIL();
    } catch (const CryptoError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("contentKey")));
    }
    stream.setBaseNonce(QByteArray(24, 'n'));
    try {
        // A second set is refused, so a nonce in use cannot be exchanged under a running stream.
        stream.setBaseNonce(QByteArray(24, 'm'));
        FAIL();
    } catch (const CryptoError &error) {
        EXPECT_EQ(error.kind(), CryptoError::Kind::State);
        EXPECT_TRUE(error.message().contains(QStringLiteral("baseNonce")));
    }
    // The order matters: the content key has to be set before the cipher key is initialised, and
    // that step works only once.
    EXPECT_THROW(stream.initContentCipherKey(), CryptoError); // no content key yet
    stream.setContentKey(QByteArray(32, 'k'));
    stream.initContentCipherKey();
    EXPECT_THROW(stream.initContentCipherKey(), CryptoError);
    EXPECT_THROW(stream.setBlockSize(4096), CryptoError);
    EXPECT_THROW(ContentCipherStream(true).setBaseNonce(QByteArray(24, 'n')), CryptoError); // V2 takes 23
}

TEST(ContentCipherStream, WritingStateFollowsTheVersion)
{
    const QByteArray dataKey = secureRandomBytes(32);
    const ContentCipherStream v1 = ContentCipherStream::forWriting(false, dataKey);
    // V1 encrypts with the data key itself, while V2 draws a content key of its own and stores it
    // wrapped under the data key, in 32 + 8 = 40 bytes.
    EXPECT_EQ(v1.contentKey(), dataKey);
    EXPECT_EQ(v1.baseNonce().size(), 24);
    EXPECT_EQ(v1.contentHeader().size(), 32);
    const ContentCipherStream v2 = ContentCipherStream::forWriting(true, dataKey);
    EXPECT_NE(v2.contentKey(), dataKey);
    // One byte less than in V1, because the 24th byte of a V2 nonce is the flag of the last chunk.
    EXPECT_EQ(v2.baseNonce().size(), 23);
    EXPECT_EQ(v2.wrappedContentKey().size(), 40);
    EXPECT_EQ(v2.contentHeader().size(), 75);
    // Two V2 objects under one data key must not share a content key.
    EXPECT_NE(ContentCipherStream::forWriting(true, dataKey).contentKey(), v2.contentKey());
    EXPECT_THROW(ContentCipherStream::forWriting(false, QByteArray(16, 'k')), CryptoError);
}
