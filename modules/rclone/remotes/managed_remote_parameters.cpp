#include "rclone/remotes/managed_remote_parameters.h"

#include "profiles/profile_error.h"
#include "profiles/profile_options.h"
#include "rclone/remotes/managed_remote_names.h"

namespace halvane {

QString rcloneSizeText(qint64 bytes)
{
    if (bytes % 1000000 == 0)
        return QString::number(bytes / 1000000) + u'M';
    return QString::number(double(bytes) / 1e6, 'f', 2) + u'M';
}

QString profileEndpointUri(const StorageProfile &profile)
{
    if (!profile.host || !profile.useSSL)
        throw ProfileError(QStringLiteral("The profile's endpoint has not been parsed"));
    const bool tls = *profile.useSSL;
    QString uri = (tls ? QStringLiteral("https://") : QStringLiteral("http://")) + *profile.host;
    if (profile.port && *profile.port != 0 && *profile.port != (tls ? 443 : 80))
        uri += u':' + QString::number(*profile.port);
    return uri;
}

QJsonObject managedStorageRemoteParameters(const StorageProfile &profile)
{
    QJsonObject parameters {
        { QStringLiteral("access_key_id"), profile.keyId },
        { QStringLiteral("secret_access_key"), profile.applicationKey },
        { QStringLiteral("endpoint"), profileEndpointUri(profile) },
        { QStringLiteral("no_check_bucket"), true },
        { QStringLiteral("provider"), QStringLiteral("Other") },
        { QLatin1String(kManagedByKey), QLatin1String(kManagedByValue) },
    };
    if (profile.region)
        parameters.insert(QStringLiteral("region"), *profile.region);
    if (multipartUploadEnabled(profile)) {
        parameters.insert(QStringLiteral("upload_cutoff"), rcloneSizeText(multipartStartThreshold(profile)));
        parameters.insert(QStringLiteral("chunk_size"), rcloneSizeText(multipartPartSize(profile)));
        parameters.insert(QStringLiteral("upload_concurrency"), multipartConcurrency(profile));
    } else {
        parameters.insert(QStringLiteral("upload_cutoff"), QStringLiteral("5G"));
    }
    parameters.insert(QStringLiteral("transfers"), concurrentUploadTransfers(profile));
    if (profile.kmsEncryption.value_or(false))
        parameters.insert(QStringLiteral("server_side_encryption"), QStringLiteral("aws:kms"));
    return parameters;
}

QJsonObject managedPlainViewParameters(const QString &storageRemote, const StorageProfile &profile)
{
    return QJsonObject {
        { QStringLiteral("remote"), storageRemote + u':' + profile.bucketName },
        { QLatin1String(kManagedByKey), QLatin1String(kManagedByValue) },
    };
}

QJsonObject managedCryptViewParameters(const QString &storageRemote, const StorageProfile &profile)
{
    if (!profile.encryptionKey)
        throw ProfileError(QStringLiteral("The profile has no encryption password"));
    const auto decoded = QByteArray::fromBase64Encoding(
        profile.encryptionKey->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw ProfileError(QStringLiteral("The profile's encryption password is not valid base64"));
    const bool names = profile.filepathEncryptionEnabled.value_or(false);
    QJsonObject parameters {
        { QStringLiteral("remote"), storageRemote + u':' + profile.bucketName },
        { QStringLiteral("password"), QString::fromUtf8(*decoded) },
        { QStringLiteral("filename_encryption"), names ? QStringLiteral("standard") : QStringLiteral("off") },
        { QStringLiteral("directory_name_encryption"),
            names ? QStringLiteral("true") : QStringLiteral("false") },
        { QStringLiteral("suffix"), QStringLiteral("none") },
        { QStringLiteral("filename_encoding"), QStringLiteral("base64") },
        { QLatin1String(kManagedByKey), QLatin1String(kManagedByValue) },
    };
    if (profile.v2CipherEnabled.value_or(false))
        parameters.insert(QStringLiteral("cipher_version"), QStringLiteral("2"));
    return parameters;
}

} // namespace halvane
