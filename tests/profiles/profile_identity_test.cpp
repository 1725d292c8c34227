#include "profiles/profile_error.h"
#include "profiles/profile_identity.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

using namespace halvane;

namespace {

// The same values computed by openssl in a shell, from the field texts alone.
QString shell(const QString &script, const QMap<QString, QString> &vars)
{
    QProcessEnvironment env;
    for (auto it = vars.begin(); it != vars.end(); ++it)
        env.insert(it.key(), it.value());
    const test::ProcessResult result
        = test::runProcess(QStringLiteral("/bin/sh"), { QStringLiteral("-c"), script }, env);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    return QString::fromUtf8(result.out).trimmed();
}

const QString kDigestScript = QStringLiteral(R"(
set -e
h() { openssl dgst -sha256 -binary; }
{
  printf '%s' "$BUCKET" | h
  printf '%s' "$KEYID" | h
  printf '%s' "$SECRET" | h
  if [ "$TLS" = 1 ]; then printf '\001' | h; else head -c 1 /dev/zero | h; fi
  printf '%s' "$PORT" | h
  printf '%s' "$HOST" | h
  if [ "$WITHKEY" = 1 ]; then printf '%s' "$ENCKEY" | h; fi
} | h > "$OUT"
)");

StorageProfile s3Profile()
{
    StorageProfile p(QStringLiteral("fotos-2024"), QStringLiteral("AKIAEXAMPLE"),
        QStringLiteral("wJalr/XUtn+FEMI"),
        QStringLiteral("https://fotos-2024.s3.eu-central-1.wasabisys.com"));
    p.useSSL = true;
    p.port = 443;
    p.host = QStringLiteral("s3.eu-central-1.wasabisys.com");
    p.region = QStringLiteral("eu-central-1");
    p.encryptionKey = QStringLiteral("w6RwZmVs");
    return p;
}

QMap<QString, QString> varsOf(const StorageProfile &p, bool withKey, const QString &out)
{
    return {
        { QStringLiteral("BUCKET"), p.bucketName },
        { QStringLiteral("KEYID"), p.keyId },
        { QStringLiteral("SECRET"), p.applicationKey },
        { QStringLiteral("TLS"), *p.useSSL ? QStringLiteral("1") : QStringLiteral("0") },
        { QStringLiteral("PORT"), p.port ? QString::number(*p.port) : QStringLiteral("null") },
        { QStringLiteral("HOST"), *p.host },
        { QStringLiteral("WITHKEY"), withKey ? QStringLiteral("1") : QStringLiteral("0") },
        { QStringLiteral("ENCKEY"), p.encryptionKey.value_or(QString()) },
        { QStringLiteral("OUT"), out },
    };
}

QByteArray referenceDigest(const StorageProfile &p, bool withKey)
{
    const QString out = test::makeTempDir(QStringLiteral("digest")) + QStringLiteral("/d.bin");
    shell(kDigestScript, varsOf(p, withKey, out));
    return test::readFile(out);
}

} // namespace

TEST(ProfileIdentity, FieldDigestMatchesOpenssl)
{
    StorageProfile plain = s3Profile();
    plain.useSSL = false;
    plain.port.reset();
    for (const StorageProfile &p : { s3Profile(), plain }) {
        for (bool withKey : { true, false }) {
            const QByteArray reference = referenceDigest(p, withKey);
            ASSERT_EQ(reference.size(), 32);
            EXPECT_EQ(profileFieldDigest(p, withKey), reference);
        }
    }
    EXPECT_EQ(profileId(s3Profile()), QString::fromLatin1(referenceDigest(s3Profile(), true).toBase64()));
    EXPECT_EQ(profileIdWithoutEncryptionKey(s3Profile()),
        QString::fromLatin1(referenceDigest(s3Profile(), false).toBase64()));
    EXPECT_EQ(remoteIdBytes(s3Profile()), referenceDigest(s3Profile(), false).left(16));
}

TEST(ProfileIdentity, StorageIdAndCacheKeyMatchOpenssl)
{
    const StorageProfile p = s3Profile();
    const QMap<QString, QString> vars = {
        { QStringLiteral("HOST"), *p.host },
        { QStringLiteral("BUCKET"), p.bucketName },
        { QStringLiteral("KEYID"), p.keyId },
        { QStringLiteral("ENDPOINT"), p.endpoint },
    };
    EXPECT_EQ(profileStorageId(p),
        shell(QStringLiteral(R"(printf '%s|%s' "$HOST" "$BUCKET" | sha256sum | cut -d' ' -f1)"), vars));
    EXPECT_EQ(profileCacheKey(p),
        shell(QStringLiteral(R"(
        h() { openssl dgst -sha256 -binary; }
        { printf '%s' "$KEYID" | h; printf '%s' "$ENDPOINT" | h; printf 'mixBeforeHash7?'; } | h | base64 | tr '/+' '_-')"),
            vars));
}

TEST(ProfileIdentity, RcloneAndHostedProfilesUseTheirNames)
{
    const StorageProfile rclone
        = newRcloneRemoteProfile(QStringLiteral("my drive ü"), QStringLiteral("drive"));
    const QMap<QString, QString> vars = { { QStringLiteral("NAME"), *rclone.rcloneRemoteName } };
    const QString reference
        = shell(QStringLiteral(R"(printf '%s' "$NAME" | openssl dgst -sha256 -binary | base64)"), vars);
    EXPECT_EQ(profileId(rclone), reference);
    EXPECT_EQ(profileIdWithoutEncryptionKey(rclone), reference);
    EXPECT_EQ(profileStorageId(rclone), reference);
    EXPECT_EQ(remoteIdBytes(rclone).toHex(),
        shell(QStringLiteral(R"(printf '%s' "$NAME" | openssl dgst -sha256 -binary | head -c 16 | od -An -tx1 | tr -d ' \n')"),
            vars)
            .toLatin1());
    EXPECT_EQ(profileCacheKey(rclone),
        shell(
            QStringLiteral(
                R"(printf '%smixBeforeHash7?' "$ID" | openssl dgst -sha256 -binary | base64 | tr '/+' '_-')"),
            { { QStringLiteral("ID"), reference } }));

    StorageProfile hosted = s3Profile();
    hosted.managedUserId = QStringLiteral("0B7E4A52-8f0c-4f7e-9d1a-3c5b2e6f7a81");
    EXPECT_EQ(profileId(hosted), *hosted.managedUserId);
    EXPECT_EQ(profileIdWithoutEncryptionKey(hosted), *hosted.managedUserId);
    EXPECT_EQ(remoteIdBytes(hosted).toHex(), QByteArray("0b7e4a528f0c4f7e9d1a3c5b2e6f7a81"));
    hosted.managedUserId = QStringLiteral("not-a-uuid");
    EXPECT_THROW(remoteIdBytes(hosted), ProfileError);
}

TEST(ProfileIdentity, WhatEntersTheIdentity)
{
    const StorageProfile base = s3Profile();
    // The endpoint text and the region do not enter it.
    StorageProfile bare = base;
    bare.endpoint = QStringLiteral("s3.eu-central-1.wasabisys.com");
    bare.region = QStringLiteral("us-east-1");
    EXPECT_EQ(profileId(bare), profileId(base));

    // A new password changes profileId only.
    StorageProfile rekeyed = base;
    rekeyed.encryptionKey = QStringLiteral("bmV3");
    EXPECT_NE(profileId(rekeyed), profileId(base));
    EXPECT_EQ(profileIdWithoutEncryptionKey(rekeyed), profileIdWithoutEncryptionKey(base));
    EXPECT_EQ(profileStorageId(rekeyed), profileStorageId(base));
    EXPECT_EQ(profileCacheKey(rekeyed), profileCacheKey(base));

    // No password and the empty password are the same identity.
    StorageProfile none = base;
    none.encryptionKey.reset();
    StorageProfile empty = base;
    empty.encryptionKey = QString();
    EXPECT_EQ(profileId(none), profileId(empty));

    // Keys, port and TLS do not enter the storage id.
    StorageProfile otherKeys = base;
    otherKeys.keyId = QStringLiteral("OTHER");
    otherKeys.port = 8443;
    EXPECT_NE(profileId(otherKeys), profileId(base));
    EXPECT_EQ(profileStorageId(otherKeys), profileStorageId(base));
}

TEST(ProfileIdentity, UnparsedEndpointIsAnError)
{
    StorageProfile noHost = s3Profile();
    noHost.host.reset();
    StorageProfile noTls = s3Profile();
    noTls.useSSL.reset();
    EXPECT_THROW(profileId(noHost), ProfileError);
    EXPECT_THROW(profileId(noTls), ProfileError);
    EXPECT_THROW(profileStorageId(noHost), ProfileError);
    // profileStorageId needs only the host.
    EXPECT_NO_THROW(profileStorageId(noTls));
}

TEST(ProfileIdentity, CacheKeyIsUrlSafe)
{
    StorageProfile p = s3Profile();
    for (int i = 0; i < 64; ++i) {
        p.keyId = QStringLiteral("KEY%1").arg(i);
        const QString key = profileCacheKey(p);
        EXPECT_EQ(key.size(), 44);
        EXPECT_FALSE(key.contains(QLatin1Char('/')) || key.contains(QLatin1Char('+'))) << key.toStdString();
        EXPECT_TRUE(key.endsWith(QLatin1Char('=')));
    }
    EXPECT_EQ(
        cacheRefreshTimestampKey(p), QStringLiteral("lastCacheRefreshTimestampMs") + profileCacheKey(p));
}

TEST(ProfileIdentity, NamesForMountsAndDisplay)
{
    StorageProfile s3 = s3Profile();
    s3.profileName = QStringLiteral("My Photos 2024!");
    EXPECT_EQ(profileMountFolderName(s3), QStringLiteral("halvane_MyPhotos2024"));
    s3.profileName.reset();
    EXPECT_EQ(profileMountFolderName(s3), QStringLiteral("halvane_fotos2024"));
    EXPECT_EQ(mountPointForProfile(s3), QStringLiteral("*"));
    EXPECT_EQ(profileDisplayName(s3, QStringLiteral("> ")), QStringLiteral("> fotos-2024"));

    StorageProfile hosted = s3Profile();
    hosted.managedUserId = QStringLiteral("0b7e4a52-8f0c-4f7e-9d1a-3c5b2e6f7a81");
    hosted.profileName = QStringLiteral("ignored");
    hosted.managedUserEmail = QStringLiteral("john.doe+x@example.com");
    EXPECT_EQ(profileDisplayName(hosted), QStringLiteral("johndoex"));
    EXPECT_EQ(profileMountFolderName(hosted), QStringLiteral("halvane_johndoex"));
    hosted.managedUserEmail.reset();
    EXPECT_THROW(profileDisplayName(hosted), ProfileError);
    EXPECT_THROW(profileMountFolderName(hosted), ProfileError);

    EXPECT_EQ(profileMountFolderName(newRcloneRemoteProfile(QStringLiteral("g-drive:x"), std::nullopt)),
        QStringLiteral("halvane_gdrivex"));

    EXPECT_EQ(emailLocalPart(QStringLiteral("@example.com")), QString());
    EXPECT_EQ(emailLocalPart(QStringLiteral("no at sign")), QStringLiteral("no at sign"));
    EXPECT_EQ(emailLocalPart(QStringLiteral("a_b.c@d@e")), QStringLiteral("a_bc"));
}
