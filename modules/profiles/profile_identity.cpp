/*
 * Derives the ids, cache keys and names by which a profile is known. A hosted user id or an rclone
 * remote name settles the id when present; other profiles are identified by SHA-256 digests of
 * their connection fields. Results depend on the profile alone, so a change to the field order,
 * text encoding or hashing here gives existing profiles new ids and keys. The S3 digests need a
 * parsed endpoint and throw ProfileError without one.
 */
#include "profiles/profile_identity.h"

#include "crypto/encodings.h"
#include "profiles/profile_error.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace halvane {

namespace {

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QByteArray sha256(const QString &text)
{
    return sha256(text.toUtf8());
}

QString base64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// A hosted profile is named by its user id, an rclone profile by its remote name; only S3
// profiles fall through to the connection digest.
std::optional<QString> idBeforeDigest(const StorageProfile &profile)
{
    if (profile.managedUserId)
        return *profile.managedUserId;
    if (profile.rcloneRemoteName)
        return base64(sha256(*profile.rcloneRemoteName));
    return std::nullopt;
}

bool isHostedOrRclone(const StorageProfile &profile)
{
    return profile.managedUserId || profile.rcloneRemoteName;
}

// The reference points into the profile and must not outlive it.
const QString &requireHost(const StorageProfile &profile)
{
    if (!profile.host)
        throw ProfileError(QStringLiteral("The profile has no host; its endpoint was not parsed"));
    return *profile.host;
}

} // namespace

// Each field is hashed before joining, so each takes 32 bytes and neighbours cannot run together:
// bucket "ab" with key "c" differs from "a" with "bc". The input is 192 bytes, or 224 with the
// encryption key.
QByteArray profileFieldDigest(const StorageProfile &profile, bool withEncryptionKey)
{
    if (!profile.useSSL)
        throw ProfileError(QStringLiteral("The profile has no TLS flag; its endpoint was not parsed"));
    const QString &host = requireHost(profile);
    QByteArray input;
    input += sha256(profile.bucketName);
    input += sha256(profile.keyId);
    input += sha256(profile.applicationKey);
    input += sha256(QByteArray(1, *profile.useSSL ? '\x01' : '\x00'));
    // An unset port is hashed as the word "null", so it gives another id than an explicit 443.
    input += sha256(profile.port ? QString::number(*profile.port) : QStringLiteral("null"));
    input += sha256(host);
    // A digest is added even when no key is set, so the two kinds of S3 id differ for unencrypted
    // profiles too.
    if (withEncryptionKey)
        input += sha256(profile.encryptionKey.value_or(QString()));
    return sha256(input);
}

// The encryption key counts for S3 profiles only; hosted and rclone ids stay the same when the
// password changes.
QString profileId(const StorageProfile &profile)
{
    if (auto id = idBeforeDigest(profile))
        return *id;
    return base64(profileFieldDigest(profile, true));
}

QString profileIdWithoutEncryptionKey(const StorageProfile &profile)
{
    if (auto id = idBeforeDigest(profile))
        return *id;
    return base64(profileFieldDigest(profile, false));
}

// For S3 only host and bucket count, so profiles reaching one bucket with different credentials or
// ports share this id.
QString profileStorageId(const StorageProfile &profile)
{
    if (isHostedOrRclone(profile))
        return profileIdWithoutEncryptionKey(profile);
    return QString::fromLatin1(sha256(requireHost(profile) + QLatin1Char('|') + profile.bucketName).toHex());
}

// The S3 key is built from key id and endpoint without the bucket, so two buckets under the same
// pair share one cache key.
QString profileCacheKey(const StorageProfile &profile)
{
    static const QByteArray salt = QByteArrayLiteral("mixBeforeHash7?");
    QByteArray input;
    if (isHostedOrRclone(profile))
        input = profileIdWithoutEncryptionKey(profile).toUtf8();
    else
        input = sha256(profile.keyId) + sha256(profile.endpoint);
    return base64UrlEncode(sha256(input + salt));
}

QString cacheRefreshTimestampKey(const StorageProfile &profile)
{
    return QStringLiteral("lastCacheRefreshTimestampMs") + profileCacheKey(profile);
}

// Gives 16 bytes in each case: 32 hex digits decoded, or the first half of a 32-byte digest.
QByteArray remoteIdBytes(const StorageProfile &profile)
{
    if (profile.managedUserId) {
        const QString digits = QString(*profile.managedUserId).remove(QLatin1Char('-'));
        static const QRegularExpression hex32(QStringLiteral("^[0-9A-Fa-f]{32}$"));
        // QByteArray::fromHex skips characters that are not hex digits, so without this check a
        // malformed id would give too few bytes.
        if (!hex32.match(digits).hasMatch())
            throw ProfileError(QStringLiteral("The hosted user id is not 32 hexadecimal digits"));
        return QByteArray::fromHex(digits.toLatin1());
    }
    if (profile.rcloneRemoteName)
        return sha256(*profile.rcloneRemoteName).left(16);
    return profileFieldDigest(profile, false).left(16);
}

QString mountPointForProfile(const StorageProfile &)
{
    return QStringLiteral("*");
}

// Characters outside the set are removed, not replaced: a remote called "my drive-1" becomes
// "halvane_mydrive1". Different names can therefore end up with the same folder.
QString profileMountFolderName(const StorageProfile &profile)
{
    QString name;
    if (profile.rcloneRemoteName) {
        name = *profile.rcloneRemoteName;
    } else if (!profile.managedUserId) {
        name = profile.profileName.value_or(profile.bucketName);
    } else {
        if (!profile.managedUserEmail)
            throw ProfileError(QStringLiteral("The hosted profile has no e-mail address"));
        name = emailLocalPart(*profile.managedUserEmail);
    }
    static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9_]+"));
    QString folder = QStringLiteral("halvane_") + name;
    return folder.remove(other);
}

// Whitespace survives here, though profileMountFolderName strips it later. The part "team.ops+eu"
// becomes "teamopseu"; a text without "@" is used whole.
QString emailLocalPart(const QString &email)
{
    static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9_\\s]+"));
    QString local = email.section(QLatin1Char('@'), 0, 0);
    return local.remove(other);
}

// Rclone profiles have no case of their own: they show the profile name, else the bucket name.
QString profileDisplayName(const StorageProfile &profile, const QString &prefix)
{
    if (profile.managedUserId) {
        if (!profile.managedUserEmail)
            throw ProfileError(QStringLiteral("The hosted profile has no e-mail address"));
        return prefix + emailLocalPart(*profile.managedUserEmail);
    }
    return prefix + profile.profileName.value_or(profile.bucketName);
}

} // namespace halvane
