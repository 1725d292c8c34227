/*
 * Pins how a path becomes an encrypted one and back. The path is split at slashes; each segment is
 * padded to whole 16-byte blocks, passed through EME over AES with a fixed tweak, and written as
 * base64url without '='. Decryption reverses this segment by segment and leaves a segment as it is
 * when it does not open to a valid name. The cipher is deterministic, so expected paths can be put
 * together from segments encrypted one at a time. The last test adds the config, which decides
 * whether names are encrypted at all.
 */
#include "crypto/aes_ecb.h"
#include "crypto/eme.h"
#include "crypto/encryption_config.h"
#include "crypto/name_cipher.h"
#include "crypto/name_cipher_error.h"

#include <gtest/gtest.h>

using namespace halvane;

namespace {

// The cipher takes a 32-byte key and a 16-byte tweak; EmeChecksItsInputs shows shorter ones being
// refused.
const QByteArray kKey
    = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
const QByteArray kTweak = QByteArray::fromHex("f0e1d2c3b4a5968778695a4b3c2d1e0f");

QString enc(const QString &path)
{
    return encryptPath(path, kKey, kTweak);
}

QString dec(const QString &path)
{
    return decryptPath(path, kKey, kTweak);
}

// Builds a new cipher for each call. Equal segments still give equal text, since no random value
// enters the result.
QString seg(const QString &segment)
{
    return NameCipher(kKey, kTweak).encryptSegment(segment);
}

} // namespace

TEST(NameCipher, PathShapeIsKept)
{
    const QString a = seg(QStringLiteral("a"));
    const QString b = seg(QStringLiteral("b"));
    const QString empty = seg(QString());
    // Even an empty name is padded to one block: 16 bytes are 128 bits, which take 22 base64
    // characters.
    ASSERT_EQ(empty.size(), 22);
    struct Case
    {
        QString plain, encrypted;
    };
    // A run of slashes at either end shrinks to one, but a doubled slash inside the path stands
    // for an empty segment, which is encrypted like any other name.
    const Case cases[] = {
        { QStringLiteral("a"), a },
        { QStringLiteral("a/b"), a + u'/' + b },
        { QStringLiteral("/a/b/"), u'/' + a + u'/' + b + u'/' },
        { QStringLiteral("//a//"), u'/' + a + u'/' },
        { QStringLiteral("a//b"), a + u'/' + empty + u'/' + b },
        { QString(), empty },
    };
    for (const Case &c : cases)
        EXPECT_EQ(enc(c.plain), c.encrypted) << c.plain.toStdString();
}

TEST(NameCipher, RoundTripsPaths)
{
    // Paths with several slashes at an end are left out because they do not come back unchanged:
    // "//a//" returns as "/a/". The BOM entry guards against a UTF-8 decoder that swallows a
    // leading U+FEFF.
    const QString paths[] = {
        QString(),
        QStringLiteral("a"),
        QStringLiteral("/photos/2024/"),
        QStringLiteral("a//b"),
        QStringLiteral("/x"),
        QStringLiteral("y/"),
        QStringLiteral(".hidden/..dots/trail."),
        QStringLiteral("Grüße/日本語/😀 emoji.txt"),
        QStringLiteral("\uFEFFstarts with a BOM"),
        QString(200, u'l'),
    };
    for (const QString &path : paths)
        EXPECT_EQ(dec(enc(path)), path) << path.toStdString();
}

TEST(NameCipher, SegmentLengthsFollowThePadding)
{
    // The length is the padded size in bits divided by 6, rounded up: 16 bytes give 22 characters,
    // 32 give 43 and 2048 give 2731.
    EXPECT_EQ(seg(QString(15, u'x')).size(), 22); // one block
    EXPECT_EQ(seg(QString(16, u'x')).size(), 43); // a full block of padding added
    EXPECT_EQ(seg(QString(2047, u'x')).size(), 2731); // 128 blocks
    EXPECT_EQ(dec(seg(QString(2047, u'x'))), QString(2047, u'x'));
    // 2048 bytes gain a whole block of padding and become 129 blocks, one more than EME takes.
    EXPECT_THROW(seg(QString(2048, u'x')), NameCipherError);
    // A multi-byte character counts with its UTF-8 length: 1024 · 2 bytes is past the limit.
    EXPECT_THROW(seg(QString(1024, u'ü')), NameCipherError);
}

TEST(NameCipher, OutputIsBase64UrlWithoutPadding)
{
    // Lengths 1 to 100 pad to between one and seven blocks, which covers each remainder modulo 3
    // and so each case where base64 would add '='.
    for (int n = 1; n <= 100; ++n) {
        const QString e = seg(QString(n, u'q'));
        EXPECT_FALSE(e.contains(u'=') || e.contains(u'+') || e.contains(u'/')) << n;
    }
}

TEST(NameCipher, UndecryptableSegmentsStayAsTheyAre)
{
    const QString secret = seg(QStringLiteral("secret"));
    QString plusForm = secret;
    plusForm.replace(u'-', u'+');
    const QString cases[] = {
        QStringLiteral("photos"), // base64 of 4 bytes, not whole blocks
        QStringLiteral("IMG_1234.jpg"), // not base64
        QStringLiteral("abcde"), // length 1 mod 4
        QStringLiteral("AAAAAAAAAAAAAAAAAAAAAA"), // 16 bytes that do not unpad
        QString(),
    };
    for (const QString &segment : cases)
        EXPECT_EQ(dec(segment), segment) << segment.toStdString();
    // Each segment is judged by itself, so one encrypted name between plain ones is still opened.
    EXPECT_EQ(dec(QStringLiteral("plain/") + secret + QStringLiteral("/x.txt")),
        QStringLiteral("plain/secret/x.txt"));
    EXPECT_EQ(dec(plusForm), QStringLiteral("secret")); // either alphabet
    // Trailing '=' is accepted on input although encryption does not write it.
    EXPECT_EQ(dec(secret + QStringLiteral("==")), QStringLiteral("secret"));
    // Another key cannot open it.
    EXPECT_EQ(decryptPath(secret, QByteArray(32, 'z'), kTweak), secret);
}

TEST(NameCipher, DecryptionNeverSplitsOrCorruptsASegment)
{
    const NameCipher cipher(kKey, kTweak);
    // Only whoever holds the key can make these, but a shared listing is someone else's key.
    const QString withSlash = cipher.encryptSegment(QStringLiteral("../../etc"));
    // encryptSegment does not split its text, so the slashes sit inside one segment. Returning
    // them decoded would turn one path level into three.
    EXPECT_EQ(cipher.decryptSegment(withSlash), withSlash);
    EXPECT_EQ(cipher.decryptPath(QStringLiteral("dir/") + withSlash), QStringLiteral("dir/") + withSlash);
    const QString withNul = cipher.encryptSegment(QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
    EXPECT_EQ(cipher.decryptSegment(withNul), withNul);
    // Dots alone are an ordinary name.
    EXPECT_EQ(cipher.decryptSegment(cipher.encryptSegment(QStringLiteral(".."))), QStringLiteral(".."));
    // encryptSegment takes a QString, which cannot carry these raw bytes, so the segment is built
    // by hand from the same steps: pad, transform, base64url.
    const AesEcb aes(kKey, AesEcb::Direction::Encrypt);
    const QByteArray invalidUtf8 = emeTransform(aes, aes, kTweak, pkcs7Pad16("\xff\xfe"));
    const QString invalid = QString::fromLatin1(
        invalidUtf8.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    EXPECT_EQ(cipher.decryptSegment(invalid), invalid);
}

TEST(NameCipher, Pkcs7Unpad)
{
    EXPECT_EQ(pkcs7Unpad16(QByteArray("abc") + QByteArray(13, '\x0d')), QByteArray("abc"));
    EXPECT_EQ(pkcs7Unpad16(QByteArray(16, '\x10')), QByteArray());
    // In turn: no data, not a whole block, a pad count of 0, a count of 17 that exceeds the block,
    // and a count of 2 whose other pad byte is 1.
    const QByteArray bad[] = {
        QByteArray(),
        QByteArray(15, '\x01'),
        QByteArray(15, 'a') + '\0',
        QByteArray(15, 'a') + '\x11',
        QByteArray(14, 'a') + "\x01\x02",
    };
    for (const QByteArray &bytes : bad)
        EXPECT_THROW(pkcs7Unpad16(bytes), NameCipherError) << bytes.toHex().constData();
}

TEST(NameCipher, EmeChecksItsInputs)
{
    const AesEcb aes(kKey, AesEcb::Direction::Encrypt);
    struct Case
    {
        QByteArray tweak, data;
        QString message;
    };
    // Each row breaks one rule. Empty data passes the multiple-of-16 check, since 0 is a multiple,
    // and is stopped by the block count.
    const Case cases[] = {
        { QByteArray(15, 't'), QByteArray(16, 'd'), QStringLiteral("Tweak must be 16 bytes long, is 15") },
        { kTweak, QByteArray(17, 'd'), QStringLiteral("Data P must be a multiple of 16 long, is 17") },
        { kTweak, QByteArray(),
            QStringLiteral("EME operates on 1 to 128 block-cipher blocks, you passed 0") },
        { kTweak, QByteArray(129 * 16, 'd'),
            QStringLiteral("EME operates on 1 to 128 block-cipher blocks, you passed 129") },
    };
    for (const Case &c : cases) {
        try {
            emeTransform(aes, aes, c.tweak, c.data);
            ADD_FAILURE() << c.message.toStdString();
        } catch (const NameCipherError &error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
    // The two arguments fail with different types: a bad tweak with NameCipherError, a bad key
    // with CryptoError.
    EXPECT_THROW(NameCipher(kKey, QByteArray(8, 't')), NameCipherError);
    EXPECT_THROW(NameCipher(QByteArray(16, 'k'), kTweak), CryptoError);
}

TEST(NameCipher, GfDoubleCarries)
{
    unsigned char x[16] = {};
    // Byte 0 is the lowest. The top bit of byte 15 falls out and returns as 0x87 in byte 0; 0x81
    // doubled is 0x102, so byte 3 keeps 0x02 and carries 1 into byte 4.
    x[15] = 0x80;
    x[3] = 0x81;
    unsigned char out[16];
    gfDouble(x, out);
    unsigned char expected[16] = {};
    expected[0] = 0x87;
    expected[3] = 0x02;
    expected[4] = 0x01;
    EXPECT_EQ(
        QByteArray(reinterpret_cast<char *>(out), 16), QByteArray(reinterpret_cast<char *>(expected), 16));
}

TEST(NameCipher, ConfigDecidesWhetherNamesAreEncrypted)
{
    EncryptionConfig config;
    config.masterEncryptionKey = QStringLiteral("cHc=");
    // Storing the name key and tweak spares the test a derivation, which the UI thread would
    // refuse.
    config.rcloneNameKey = kKey;
    config.rcloneNameTweak = kTweak;
    const QString path = QStringLiteral("dir/file.txt");
    EXPECT_EQ(encryptPathForConfig(path, std::nullopt), path);
    EXPECT_EQ(encryptPathForConfig(path, config), path); // names not encrypted
    config.filepathEncryptionEnabled = true;
    EXPECT_EQ(encryptPathForConfig(path, config), enc(path));
    EXPECT_EQ(decryptPathForConfig(enc(path), config), path);
    EXPECT_EQ(decryptPathForShareId(enc(path), config), path);
    // With the tweak gone and no material to take it from, the call throws. Missing keys are not
    // handled like a segment that fails to open, which would come back unchanged.
    config.rcloneNameTweak.reset();
    EXPECT_THROW(decryptPathForShareId(enc(path), config), CryptoError);
}
