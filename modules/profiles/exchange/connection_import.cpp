/*
 * Turns the bytes of an S3 import file into storage profiles. The text is decoded and parsed once,
 * then each array element is filtered to the known keys, read by StorageProfile::fromJson,
 * completed from its endpoint and, when encrypted, given its derived key. Faults leave as
 * exceptions, so one bad element ends the import and no partial list comes back. No state is kept
 * between calls, which lets the async form run the same function on a pool thread.
 */
#include "profiles/exchange/connection_import.h"

#include "crypto/key_material.h"
#include "profiles/endpoint_parser.h"

#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <array>

namespace halvane {

namespace {

// The keys of the export form (StorageProfile::toExportJson).
constexpr std::array<const char *, 31> kExportFormKeys { "profileName", "bucketName", "keyId",
    "applicationKey", "endpoint", "region", "host", "port", "useSSL", "encryptionKey",
    "filepathEncryptionEnabled", "v2CipherEnabled", "storageClass", "autouploadPath", "customDomain",
    "kmsEncryption", "supportVersioning", "md5VerificationEnabled", "multipartUploadEnabled",
    "multipartConcurrentPartUploads", "multipartPartSize", "multipartStartThreshold",
    "concurrentUploadTransfers", "headSkipSameFilesEnabled", "crossDeviceSyncEnabled", "uploadTimeoutMsec",
    "downloadTimeoutMsec", "thumbnailsGenerationEnabled", "thumbnailRemoteSave", "nativeMount",
    "mountUseServerTime" };

// A key holding JSON null counts as unset, just like a missing key.
bool isSet(const nlohmann::ordered_json &json, const char *key)
{
    const auto it = json.find(key);
    return it != json.end() && !it->is_null();
}

} // namespace

StorageProfile importS3ProfileJson(const nlohmann::ordered_json &json)
{
    if (!json.is_object())
        throw ProfileError(QStringLiteral("An imported profile is not a JSON object"));
    nlohmann::ordered_json exported = nlohmann::ordered_json::object();
    // Only set keys are copied, so nulls and foreign keys never reach the record's reader.
    for (const char *key : kExportFormKeys) {
        if (isSet(json, key))
            exported[key] = json.at(key);
    }
    StorageProfile profile = StorageProfile::fromJson(exported);
    // The record's reader fills these in; an import takes them from the endpoint instead.
    if (!isSet(exported, "useSSL"))
        profile.useSSL.reset();
    if (!isSet(exported, "port"))
        profile.port.reset();

    // The endpoint fills gaps only: a file with port 9000 keeps it even when its endpoint names
    // another port.
    const StorageProfile parsed = parseEndpointIntoProfile(profile);
    if (!profile.region)
        profile.region = parsed.region;
    if (!profile.host)
        profile.host = parsed.host;
    if (!profile.port)
        profile.port = parsed.port;
    if (!profile.useSSL)
        profile.useSSL = parsed.useSSL;

    if (profile.encryptionKey) {
        // Without the abort option Qt skips invalid characters, and a damaged text would quietly
        // decode to a different password.
        const auto password = QByteArray::fromBase64Encoding(
            profile.encryptionKey->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!password)
            throw ProfileError(QStringLiteral("An imported profile's encryptionKey is not base64"));
        // The test is for presence, not value: an explicit false in the file stays false.
        if (!profile.filepathEncryptionEnabled)
            profile.filepathEncryptionEnabled = true;
        if (!profile.v2CipherEnabled)
            profile.v2CipherEnabled = false;
        profile.rcloneDerivedKey = deriveRcloneKeyMaterial(*password);
    }
    return profile;
}

QList<StorageProfile> importS3ProfilesFile(const QByteArray &bytes)
{
    // Stateless makes a character cut off at the end of the bytes an error instead of input still
    // waiting for more.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw S3ImportFormatError();
    // With exceptions turned off, a syntax error gives a discarded value, which the next check
    // turns into S3ImportFormatError.
    const nlohmann::ordered_json document = nlohmann::ordered_json::parse(text.toStdString(), nullptr, false);
    if (document.is_discarded())
        throw S3ImportFormatError();
    if (!document.is_array())
        throw ProfileError(QStringLiteral("The import file is not a list of profiles"));
    QList<StorageProfile> profiles;
    for (const auto &element : document)
        profiles.append(importS3ProfileJson(element));
    return profiles;
}

QFuture<QList<StorageProfile>> importS3ProfilesFileAsync(const QByteArray &bytes)
{
    return QtConcurrent::run([bytes] { return importS3ProfilesFile(bytes); });
}

} // namespace halvane
