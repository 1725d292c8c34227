/*
 * Pins the edge cases of the text encodings and of the random source with small literal inputs.
 * The strict decoder reports bad text by throwing CryptoError and the lenient one by returning
 * false, so the table test turns both outcomes into a bool before comparing them. Prefix
 * comparison, trailing-character stripping and random bytes are checked on their own.
 */
#include "crypto/crypto_error.h"
#include "crypto/encodings.h"
#include "crypto/secure_random.h"

#include <gtest/gtest.h>

using namespace halvane;

TEST(Encodings, Base64UrlKeepsPadding)
{
    EXPECT_EQ(base64UrlEncode(QByteArray::fromHex("fbff")), QStringLiteral("-_8="));
    // These three bytes are the bit group 111110 four times, value 62, which standard base64
    // writes as '+'.
    EXPECT_EQ(base64UrlEncode(QByteArray::fromHex("fbefbe")), QStringLiteral("----"));
}

TEST(Encodings, StrictBase64RefusesWhatLenientAccepts)
{
    struct Case
    {
        const char *text;
        bool strict, lenient;
    };
    // One character left over after groups of four carries 6 bits, less than a byte, so "A" and
    // "AAAAA" fail in both decoders.
    const Case cases[] = {
        { "cHc=", true, true },
        { "cHc", false, true },
        { "-_8=", false, true },
        { "+/8", false, true },
        { "A", false, false },
        { "AAAAA", false, false },
        { "AA=A", false, false },
        { "a b=", false, false },
        { "", true, true },
    };
    for (const Case &c : cases) {
        bool strictOk = true;
        try {
            decodeBase64Strict(QString::fromLatin1(c.text));
        } catch (const CryptoError &) {
            strictOk = false;
        }
        QByteArray out;
        EXPECT_EQ(strictOk, c.strict) << c.text;
        EXPECT_EQ(decodeBase64Lenient(QString::fromLatin1(c.text), out), c.lenient) << c.text;
    }
    QByteArray out;
    ASSERT_TRUE(decodeBase64Lenient(QStringLiteral("-_8"), out));
    EXPECT_EQ(out, QByteArray::fromHex("fbff"));
}

TEST(Encodings, ListEqualsIsAPrefixTest)
{
    // The explicit length keeps the NUL bytes; without it the array would end after "RCLONE".
    const QByteArray v1("RCLONE\0\0", 8);
    EXPECT_FALSE(listEquals(QByteArray("RCLONE\0\1", 8), v1));
    EXPECT_FALSE(listEquals(QByteArray("RCLON"), v1));
    EXPECT_TRUE(listEquals(QByteArray("RCLONE\0\0tail", 12), v1));
    EXPECT_TRUE(listEquals(QByteArray("x"), {}));
}

TEST(Encodings, StripTrailingCharsRemovesTheWholeRun)
{
    EXPECT_EQ(stripTrailingChars(QStringLiteral("a.com//"), QStringLiteral("/")), QStringLiteral("a.com"));
    EXPECT_EQ(stripTrailingChars(QStringLiteral("a/b"), QStringLiteral("/")), QStringLiteral("a/b"));
    // The second argument is a set of characters, not a suffix: '/', '.' and '/' go in turn.
    EXPECT_EQ(stripTrailingChars(QStringLiteral("x/./"), QStringLiteral("/.")), QStringLiteral("x"));
}

TEST(SecureRandom, GivesTheRequestedCountOfVaryingBytes)
{
    EXPECT_EQ(secureRandomBytes(0).size(), 0);
    const QByteArray a = secureRandomBytes(32);
    EXPECT_EQ(a.size(), 32);
    EXPECT_NE(a, secureRandomBytes(32));
    EXPECT_THROW(secureRandomBytes(-1), CryptoError);
}
