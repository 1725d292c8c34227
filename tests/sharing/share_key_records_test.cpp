/*
 * Checks the key wrap used for sharing and the records that let a share's recipient read encrypted
 * objects. The wrap is compared with a published vector and with Python in both directions. The
 * record tests then feed object descriptions to buildShareKeyRecords, whose work is to decrypt
 * with the owner's keys and encrypt again under the share key. No server is involved: profile and
 * descriptions go in, and either a full list of records or an exception comes out.
 */
#include "crypto/name_cipher.h"
#include "crypto/secure_random.h"
#include "media/media_cache.h"
#include "sharing/share_key_records.h"
#include "sharing/share_keys.h"
#include "sharing/sharing_error.h"
#include "sharing/sharing_fixture.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

// An encrypted hosted profile with file-name encryption and stored key material.
StorageProfile hostedProfile(const QByteArray &material)
{
    StorageProfile profile(QStringLiteral("bucket"), QStringLiteral("k"), QStringLiteral("s"),
        QStringLiteral("http://127.0.0.1:9"));
    profile.managedUserId = QStringLiteral("user-1");
    profile.encryptionKey = QStringLiteral("cHc=");
    profile.rcloneDerivedKey = material;
    profile.filepathEncryptionEnabled = true;
    profile.v2CipherEnabled = true;
    return profile;
}

// Encrypts a path as the owner's bucket would, with bytes 32 to 79 of the material; the first 32
// bytes are the key that wraps other keys.
QString nameEncrypt(const QString &path, const QByteArray &material)
{
    return encryptPath(path, material.mid(32, 32), material.mid(64, 16));
}

} // namespace

TEST(ShareKeyWrap, MatchesRfc3394VectorOf256BitKeyUnder256BitKek)
{
    // RFC 3394, 4.6: 256 bits of key data with a 256-bit KEK.
    const QByteArray kek
        = QByteArray::fromHex("000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F");
    const QByteArray key
        = QByteArray::fromHex("00112233445566778899AABBCCDDEEFF000102030405060708090A0B0C0D0E0F");
    // The wrap adds 8 bytes of integrity data, so 32 bytes of key become 40.
    const QByteArray expected = QByteArray::fromHex(
        "28C9F404C4B810F4CBCCB35CFB87F8263F5786E2D80ED326CBC7F0E71A99F43BFB988B9B7A02DD21");
    EXPECT_EQ(wrapKey(key, kek), expected);
    EXPECT_EQ(unwrapKey(expected, kek), key);
}

TEST(ShareKeyWrap, AgreesWithPythonCryptographyBothWays)
{
    const QByteArray kek = secureRandomBytes(32);
    const QByteArray key = secureRandomBytes(32);
    // One direction per line, so that a mistake made alike in wrapKey and unwrapKey cannot cancel
    // itself out.
    EXPECT_EQ(test::pythonKeyUnwrap(wrapKey(key, kek), kek), key);
    EXPECT_EQ(unwrapKey(test::pythonKeyWrap(key, kek), kek), key);
}

TEST(ShareKeyRecords, ReKeysPathAndContentKeyUnderTheShareKey)
{
    const QByteArray material = secureRandomBytes(80);
    const QByteArray dataKey = material.left(32);
    const StorageProfile profile = hostedProfile(material);
    const QByteArray shareKey = secureRandomBytes(32);
    const QByteArray contentKey = secureRandomBytes(32);
    // The key lies below the location, so the record's path must lose that prefix:
    // photos/2020/a.jpg becomes 2020/a.jpg.
    const QString objectKey = nameEncrypt(QStringLiteral("photos/2020/a.jpg"), material);
    const QString location = nameEncrypt(QStringLiteral("photos"), material);
    const QString wrappedShareKey = QString::fromLatin1(test::pythonKeyWrap(shareKey, dataKey).toBase64());

    const QJsonArray descriptions {
        QJsonObject { { "objectKey", objectKey }, { "eTag", "abc123" }, { "shareId", "s1" },
            { "wrappedShareKey", wrappedShareKey },
            { "wrappedCek", QString::fromLatin1(test::pythonKeyWrap(contentKey, dataKey).toHex()) },
            { "versionId", "v7" }, { "shareLocation", location } },
        // Outside the location: the whole path; an empty wrappedCek leaves the field out.
        QJsonObject { { "objectKey", nameEncrypt(QStringLiteral("docs/notes.txt"), material) },
            { "shareId", "s1" }, { "wrappedShareKey", wrappedShareKey }, { "wrappedCek", "" },
            { "shareLocation", location } },
    };
    const QList<ShareKeyRecord> records = buildShareKeyRecords(profile, descriptions);
    ASSERT_EQ(records.size(), 2);

    const ShareKeyRecord &photo = records[0];
    EXPECT_EQ(photo.objectKey, objectKey);
    // The share key is both the name key and, by its first 16 bytes, the last argument.
    EXPECT_EQ(
        decryptPath(photo.encryptedObjectKey, shareKey, shareKey.left(16)), QStringLiteral("2020/a.jpg"));
    EXPECT_EQ(test::pythonKeyUnwrap(QByteArray::fromHex(photo.wrappedCek->toLatin1()), shareKey), contentKey);
    // Hex must be lower case; decoding accepts either case, so the check above would not notice.
    EXPECT_EQ(*photo.wrappedCek, photo.wrappedCek->toLower());
    FileEntry thumbOf;
    // The thumbnail key is derived from the encrypted object key and the ETag, and the result is
    // then encrypted with the owner's name keys, not the share key.
    thumbOf.id = objectKey;
    thumbOf.etag = QStringLiteral("abc123");
    EXPECT_EQ(*photo.thumbKey, nameEncrypt(remoteThumbnailKey(thumbOf, false, true), material));
    // Compares the exact bytes, so the order of the fields counts too. The ETag is not sent. The
    // values go into a single arg call, which replaces all markers in one pass and so leaves any
    // percent sign within a value alone.
    EXPECT_EQ(photo.toJson().toJson(),
        QStringLiteral(
            "{\"objectKey\":\"%1\",\"shareId\":\"s1\",\"encryptedObjectKey\":\"%2\",\"versionId\":\"v7\","
            "\"thumbKey\":\"%3\",\"wrappedShareKey\":\"%4\",\"wrappedCek\":\"%5\",\"isThumb\":false}")
            .arg(objectKey, photo.encryptedObjectKey, *photo.thumbKey, wrappedShareKey, *photo.wrappedCek)
            .toUtf8());

    const ShareKeyRecord &notes = records[1];
    EXPECT_EQ(
        decryptPath(notes.encryptedObjectKey, shareKey, shareKey.left(16)), QStringLiteral("docs/notes.txt"));
    EXPECT_FALSE(notes.toJson().contains("wrappedCek"));
    // This description has no ETag and does not name an image, so there is no thumbnail to point
    // to.
    EXPECT_FALSE(notes.thumbKey.has_value());
}

TEST(ShareKeyRecords, FailsTheWholeBatchOnABadKey)
{
    const QByteArray material = secureRandomBytes(80);
    const StorageProfile profile = hostedProfile(material);
    // Well formed but wrapped under an unrelated random key, so the integrity check on unwrapping
    // has to fail.
    const QString foreign
        = QString::fromLatin1(wrapKey(secureRandomBytes(32), secureRandomBytes(32)).toBase64());
    const QJsonObject good { { "objectKey", "a.txt" }, { "shareId", "s" },
        { "wrappedShareKey",
            QString::fromLatin1(wrapKey(secureRandomBytes(32), material.left(32)).toBase64()) } };
    struct Case
    {
        QJsonObject bad;
        std::string messageStart;
    };
    // One case each for a share key that does not unwrap, a hex string of odd length (abc has 3
    // digits) and a missing share id.
    const QList<Case> cases {
        { QJsonObject { { "objectKey", "b.txt" }, { "shareId", "s" }, { "wrappedShareKey", foreign } },
            "Invalid key IV: " },
        { QJsonObject { { "objectKey", "b.txt" }, { "shareId", "s" },
              { "wrappedShareKey", good["wrappedShareKey"] }, { "wrappedCek", "abc" } },
            "Invalid input length, must be even." },
        { QJsonObject { { "objectKey", "b.txt" }, { "wrappedShareKey", good["wrappedShareKey"] } },
            "A shared object description has no shareId" },
    };
    for (const auto &c : cases) {
        try {
            // The good description comes first, so the failure happens after one record could
            // already be built; the exception means that no partial list is returned.
            buildShareKeyRecords(profile, QJsonArray { good, c.bad });
            ADD_FAILURE() << "no failure for " << c.messageStart;
        } catch (const std::exception &error) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test; the rest of the message is left open.
            EXPECT_EQ(std::string(error.what()).rfind(c.messageStart, 0), 0u) << error.what();
        }
    }
}
