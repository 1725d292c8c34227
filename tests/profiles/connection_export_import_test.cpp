// S3 connections exported to the Downloads folder and imported back.
#include "crypto/key_material.h"
#include "profiles/exchange/connection_export.h"
#include "profiles/exchange/connection_import.h"
#include "profiles/profile_identity.h"
#include "support/test_env.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Host, port and SSL flag repeat what the endpoint says, so the profile is complete and an export
// has each of these fields to write.
StorageProfile s3(const QString &bucket)
{
    StorageProfile p(bucket, QStringLiteral("AKID"), QStringLiteral("SECRET"),
        QStringLiteral("https://s3.eu-central-1.example.com:8443"));
    p.useSSL = true;
    p.port = 8443;
    p.host = QStringLiteral("s3.eu-central-1.example.com");
    p.region = QStringLiteral("eu-central-1");
    return p;
}

// The ordered variant keeps the keys in the order they are written. Malformed text makes parse
// throw.
nlohmann::ordered_json json(const char *text)
{
    return nlohmann::ordered_json::parse(text);
}

} // namespace

TEST(ConnectionExport, S3FileHoldsTheS3ConnectionsOnlyInExportForm)
{
    StorageProfile named = s3(QStringLiteral("one"));
    named.profileName = QStringLiteral("Mine");
    named.rcloneDerivedKey = QByteArray(80, 'k'); // key material never leaves
    // A profile with a managed user id counts as hosted and is left out of the export, although
    // its other fields are those of any S3 connection.
    StorageProfile hosted = s3(QStringLiteral("hosted"));
    hosted.managedUserId = QStringLiteral("0123456789abcdef0123456789abcdef");
    // Four profiles of three kinds. Only the first and the last may be exported, and they keep
    // their order.
    const QList<StorageProfile> list { named, newRcloneRemoteProfile("drive", "drive"), hosted, s3("two") };

    // The comparison is byte for byte, so it fixes the field order and the compact form as well.
    // The second object has no profileName: a field that is not set is left out and not written as
    // null or empty.
    EXPECT_EQ(s3ExportJson(list),
        QByteArray(R"([{"profileName":"Mine","bucketName":"one","keyId":"AKID","applicationKey":"SECRET",)"
                   R"("endpoint":"https://s3.eu-central-1.example.com:8443","region":"eu-central-1",)"
                   R"("host":"s3.eu-central-1.example.com","port":8443,"useSSL":true},)"
                   R"({"bucketName":"two","keyId":"AKID","applicationKey":"SECRET",)"
                   R"("endpoint":"https://s3.eu-central-1.example.com:8443","region":"eu-central-1",)"
                   R"("host":"s3.eu-central-1.example.com","port":8443,"useSSL":true}])"));
    // With nothing to export the result is still valid JSON, an empty array.
    EXPECT_EQ(s3ExportJson({ hosted, newRcloneRemoteProfile("drive", "drive") }), QByteArray("[]"));

    // The time is in milliseconds and the file name uses seconds. 1700000000500 is half a second
    // past 1700000000 and comes out as 1700000001, so the fraction is not cut off.
    const QString path = exportS3Profiles(list, 1700000000500);
    EXPECT_EQ(path,
        QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)
            + QStringLiteral("/halvane_s3_1700000001.json"));
    EXPECT_EQ(readFile(path), s3ExportJson(list));
    // The file contains the application keys in plain text, so group and others must have neither
    // read nor write permission.
    EXPECT_EQ(QFileInfo(path).permissions()
            & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
        QFileDevice::Permissions());
    // An absent first argument is reported as an error and does not fall back to some default
    // place.
    EXPECT_THROW(writeExportFile(std::nullopt, QStringLiteral("x.json"), "{}"), ProfileError);
}

TEST(ConnectionImport, ExportedProfilesKeepTheirIdentity)
{
    StorageProfile encrypted = s3(QStringLiteral("vault"));
    // The profile stores the password as Base64 of its UTF-8 bytes. The non-ASCII letter would
    // expose a step that used another encoding.
    encrypted.encryptionKey = QString::fromLatin1(QByteArray("pässword").toBase64());
    // Both flags are the opposite of what an import sets when the file is silent, true and false,
    // so values lost on the way would be noticed.
    encrypted.filepathEncryptionEnabled = false;
    encrypted.v2CipherEnabled = true;
    const QList<StorageProfile> original { s3(QStringLiteral("plain")), encrypted };

    // Export feeds import directly, so the two formats are checked against each other and not
    // against a fixed text.
    const QList<StorageProfile> imported = importS3ProfilesFile(s3ExportJson(original));
    ASSERT_EQ(imported.size(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(profileId(imported[i]), profileId(original[i]));
    // The file's own flags win over the defaults of an encrypted import.
    EXPECT_EQ(imported[1].filepathEncryptionEnabled, false);
    EXPECT_EQ(imported[1].v2CipherEnabled, true);
    // The original has no derived key to export, so the import must compute it from the decoded
    // password.
    EXPECT_EQ(imported[1].rcloneDerivedKey, deriveRcloneKeyMaterial(QByteArray("pässword")));
}

TEST(ConnectionImport, MissingFieldsComeFromTheEndpoint)
{
    const StorageProfile bare = importS3ProfileJson(json(R"({"bucketName": "b", "keyId": "k",
        "applicationKey": "s", "endpoint": "http://minio.local:9000", "region": "custom-1",
        "managedUserId": "0123456789abcdef0123456789abcdef", "rcloneRemoteName": "x", "someday": 1})"));
    EXPECT_EQ(bare.host, QStringLiteral("minio.local"));
    EXPECT_EQ(bare.port, 9000);
    EXPECT_EQ(bare.useSSL, false);
    EXPECT_EQ(bare.region, QStringLiteral("custom-1"));
    EXPECT_FALSE(bare.managedUserId); // keys outside the export form are ignored
    EXPECT_FALSE(bare.rcloneRemoteName);
    // Without an encryption key in the file none is made up, and so there is nothing to derive key
    // material from.
    EXPECT_FALSE(bare.encryptionKey);
    EXPECT_FALSE(bare.rcloneDerivedKey);

    const StorageProfile encrypted = importS3ProfileJson(json(R"({"bucketName": "b", "keyId": "k",
        "applicationKey": "s", "endpoint": "https://s3.example.com", "encryptionKey": "cHc="})"));
    // The file has a key but neither flag, so the defaults apply: path encryption on, the v2
    // cipher off.
    EXPECT_EQ(encrypted.filepathEncryptionEnabled, true);
    EXPECT_EQ(encrypted.v2CipherEnabled, false);
    // cHc= is the Base64 form of pw, and the key material is derived from the decoded bytes, not
    // from the stored text.
    EXPECT_EQ(encrypted.rcloneDerivedKey, deriveRcloneKeyMaterial(QByteArray("pw")));
    // The endpoint names no port, so the https scheme decides: 443.
    EXPECT_EQ(encrypted.port, 443);
}

TEST(ConnectionImport, BadFilesStoreNothing)
{
    // Bytes that are not UTF-8 and JSON that breaks off are both format errors, as neither can be
    // parsed at all.
    EXPECT_THROW(importS3ProfilesFile("\xff\xfe not utf-8"), S3ImportFormatError);
    EXPECT_THROW(importS3ProfilesFile("[{"), S3ImportFormatError);
    // The handler for the format error stands first, so that type fails the test here and does not
    // reach the ProfileError handler, the one accepted result. An object where an array belongs is
    // a problem of content, not of format.
    try {
        importS3ProfilesFile("{}");
        FAIL();
    } catch (const S3ImportFormatError &) {
        FAIL() << "valid JSON is not a format error";
    } catch (const ProfileError &) { }
    EXPECT_THROW(importS3ProfilesFile("[1]"), ProfileError);
    // The entry has no applicationKey. It is an object in an array, so it gets past the shape
    // checks above and fails on its fields.
    EXPECT_THROW(
        importS3ProfilesFile(R"([{"bucketName": "b", "keyId": "k", "endpoint": "e"}])"), ProfileError);
    // An empty array is a valid file with nothing in it. It matches what the export writes when no
    // profile qualifies, so it must not throw.
    EXPECT_EQ(importS3ProfilesFile("[]").size(), 0);
}
