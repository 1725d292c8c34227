/*
 * Gives out access to stored objects by URL: plain, presigned, through rclone, or as one web link
 * for a whole selection. createDirectShareLink flattens the selection into files, presigns a GET
 * for each, uploads the list as a JSON manifest and packs the manifest's own presigned URL into
 * the link. The manifestUrl it returns is what probeShareCors takes, and setupBucketCorsForSharing
 * adds the rule that lets the web app's origin read the bucket. The functions share no state:
 * those that talk to S3 build their client from the profile on each call.
 */
#include "sharing/direct_share_link.h"

#include "browser/entries/entry_names.h"
#include "core/network/http_client.h"
#include "core/util/text_helpers.h"
#include "crypto/content_format.h"
#include "crypto/encodings.h"
#include "crypto/name_cipher.h"
#include "media/media_cache.h"
#include "profiles/profile_encryption.h"
#include "rclone/daemon/rclone_bridge.h"
#include "s3/checks/bucket_cors.h"
#include "s3/requests/s3_client.h"
#include "sharing/ordered_json.h"
#include "sharing/share_keys.h"
#include "sharing/sharing_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace halvane {

namespace {

using namespace std::chrono_literals;

// Looks only at the last path segment, so a dot in a folder name does not count. A name that
// starts with its only dot has no extension: "a/.profile" gives an empty text, "a/Photo.JPG" gives
// "jpg".
QString lowerExtensionOf(const QString &path)
{
    const QString name = path.section(QLatin1Char('/'), -1);
    const auto dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QString() : name.mid(dot + 1).toLower();
}

// Removes every trailing slash, not just one, so callers can append exactly one: "a/b//" becomes
// "a/b".
QString withoutTrailingSlash(QString key)
{
    while (key.endsWith(QLatin1Char('/')))
        key.chop(1);
    return key;
}

// Dereferences without a check, so the caller must have tested the time first. Converting to UTC
// makes the text end in "Z" whatever zone the value had.
QString isoText(const std::optional<QDateTime> &time)
{
    return time->toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

bool isS3Backend(const StorageProfile &profile)
{
    return !profile.rcloneRemoteName || profile.rcloneRemoteType == QStringLiteral("s3");
}

std::optional<qint64> shareExpirySeconds(
    const std::optional<QDateTime> &expiresAt, bool expiryEnabled, bool s3Backend, const QDateTime &now)
{
    // On S3 back ends a chosen time counts even with the expiry switch off, because a presigned
    // URL needs some lifetime anyway.
    if (expiresAt && (expiryEnabled || s3Backend)) {
        // The division drops the fraction, so the link never outlives the chosen time: 90999 ms
        // gives 90 s.
        qint64 seconds = now.msecsTo(*expiresAt) / 1000;
        // A time ten days ahead (864000 s) is cut to 604799 here, without telling the caller.
        if (s3Backend)
            seconds = std::min(seconds, kMaxShareExpirySeconds);
        return seconds;
    }
    if (s3Backend)
        return kMaxShareExpirySeconds;
    return std::nullopt;
}

QString unsignedObjectUrl(const StorageProfile &profile, const QString &key)
{
    const bool ssl = profile.useSSL.value_or(true);
    QString host;
    if (profile.customDomain && !profile.customDomain->isEmpty()) {
        host = *profile.customDomain;
    } else if (profile.host && !profile.host->isEmpty()) {
        host = *profile.host;
        // A link that leaves out a non-standard port would point at another server.
        if (profile.port && *profile.port != (ssl ? 443 : 80))
            host += QLatin1Char(':') + QString::number(*profile.port);
    } else {
        throw SharingError(QStringLiteral("The profile has neither a custom domain nor a host"));
    }
    return (ssl ? QStringLiteral("https") : QStringLiteral("http")) + QStringLiteral("://") + host
        + QLatin1Char('/') + profile.bucketName + QLatin1Char('/') + key;
}

QString presignedObjectUrl(const StorageProfile &profile, const QString &key, qint64 expirySeconds,
    const std::optional<QString> &customDomain)
{
    const S3Client client = S3Client::fromProfile(profile);
    return QString::fromUtf8(
        client.presignGetUrl(profile.bucketName, key, expirySeconds, customDomain.value_or(QString())));
}

RcloneRpcResult rclonePublicLink(RcloneBridge &bridge, const QString &remoteName, const QString &path,
    const std::optional<qint64> &expirySeconds, const std::optional<bool> &unlink)
{
    // The colon makes the remote's name an rclone file system, and the path is then relative to
    // its root. Unset options are left out of the call, which leaves them to rclone's defaults.
    QJsonObject args { { QStringLiteral("fs"), remoteName + QLatin1Char(':') },
        { QStringLiteral("remote"), path } };
    if (unlink)
        args.insert(QStringLiteral("unlink"), *unlink);
    // rclone takes a duration with its unit, so 3600 goes out as "3600s".
    if (expirySeconds)
        args.insert(QStringLiteral("expire"), QString::number(*expirySeconds) + QLatin1Char('s'));
    return callRcloneRpc(bridge, QStringLiteral("operations/publiclink"), args, true);
}

QByteArray shareManifestEntryJson(const FileEntry &entry)
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("id"), entry.id);
    if (entry.share_id)
        json.insert(QStringLiteral("share_id"), *entry.share_id);
    if (entry.thumbUrl)
        json.insert(QStringLiteral("thumbUrl"), *entry.thumbUrl);
    if (entry.fullUrl)
        json.insert(QStringLiteral("fullUrl"), *entry.fullUrl);
    if (entry.type)
        json.insert(QStringLiteral("type"), *entry.type);
    if (entry.etag)
        json.insert(QStringLiteral("etag"), *entry.etag);
    if (entry.file_size)
        json.insert(QStringLiteral("file_size"), *entry.file_size);
    // The wrapped key is raw bytes, which JSON text cannot hold, hence Base64.
    if (entry.share_cek)
        json.insert(QStringLiteral("share_cek"), QString::fromLatin1(entry.share_cek->toBase64()));
    if (entry.created_at)
        json.insert(QStringLiteral("created_at"), isoText(entry.created_at));
    if (entry.updated_at)
        json.insert(QStringLiteral("updated_at"), isoText(entry.updated_at));
    return json.toJson();
}

// Each entry is serialized on its own and inserted raw, which keeps its key order and avoids
// encoding it twice. An empty list still gives a valid manifest.
QByteArray shareManifestJson(const FileEntryList &entries)
{
    QList<QByteArray> files;
    for (const auto &entry : entries)
        files.append(shareManifestEntryJson(*entry));
    return OrderedJsonObject()
        .insert(QStringLiteral("shareName"), QStringLiteral("Share"))
        .insertRaw(QStringLiteral("files"), jsonArrayOf(files))
        .toJson();
}

DirectShareLink createDirectShareLink(const StorageProfile &profile, const FileEntryList &entries,
    qint64 expirySeconds, const QString &webAppOrigin)
{
    if (entries.isEmpty())
        throw SharingError(QStringLiteral("Nothing selected to share"));
    // Both conditions are needed. A profile with a key but without the V2 switch takes the other
    // route: nothing is re-keyed and the link carries the profile's key material.
    const bool isV2 = profile.encryptionKey && profile.v2CipherEnabled.value_or(false);
    const S3Client client = S3Client::fromProfile(profile);
    const EntryNameDecoder names(profile);
    QByteArray shareKey;
    QByteArray dataKey;
    if (isV2) {
        // The share key is new for each link, while the data key is the owner's and opens the
        // content keys stored in the file headers.
        shareKey = newShareKey();
        dataKey = shareOwnerDataKey(profile);
    }
    const bool singleFolder = entries.size() == 1 && entries.first()->isFolder();
    const QString location = singleFolder ? withoutTrailingSlash(entries.first()->id) : QString();

    // Insertion-ordered: a key met twice keeps its first place and its later entry.
    QStringList order;
    QHash<QString, FileEntry> files;
    // Selected files are kept first and folder listings second, so a file that is both selected
    // and inside a selected folder appears once, at its first place, with the data of the fresh
    // listing.
    const auto keep = [&](const FileEntry &entry) {
        if (!files.contains(entry.id))
            order.append(entry.id);
        files.insert(entry.id, entry);
    };
    for (const auto &entry : entries) {
        if (!entry->isFolder())
            keep(*entry);
    }
    for (const auto &entry : entries) {
        if (!entry->isFolder())
            continue;
        // The closing slash keeps siblings out: "photos/" does not match "photos-old/x.jpg".
        const QString prefix = withoutTrailingSlash(entry->id) + QLatin1Char('/');
        for (const S3ObjectInfo &object : client.listAllObjects(profile.bucketName, prefix)) {
            if (!object.key)
                continue;
            FileEntry file;
            file.id = *object.key;
            file.file_size = object.size;
            file.updated_at = object.lastModified;
            file.type = QStringLiteral("file");
            if (!object.eTag.isEmpty())
                file.etag = object.eTag;
            const QString path = names.decrypt(file.id);
            file.filePath = path;
            file.name = path.section(QLatin1Char('/'), -1);
            // The test uses the decrypted name, so these objects are skipped in encrypted buckets
            // too. A folder holding nothing else adds no files.
            if (file.name == QStringLiteral(".blank"))
                continue;
            keep(file);
        }
    }

    const std::optional<EncryptionConfig> config = encryptionConfigOf(profile);
    FileEntryList manifestEntries;
    for (const QString &key : order) {
        FileEntry file = files.value(key);
        // A directly selected entry may come without a path, and then the stored key is decrypted
        // instead.
        const QString path = file.filePath.value_or(names.decrypt(key));
        FileEntry out;
        out.fullUrl = QString::fromUtf8(client.presignGetUrl(profile.bucketName, key, expirySeconds));
        if (!isV2 && canMakeThumbnail(lowerExtensionOf(file.name.value_or(path)))) {
            FileEntry thumbOf = file;
            thumbOf.filePath = path;
            // The thumbnail's key is computed from the decrypted path and only then encrypted with
            // the profile's configuration. Swapping the two steps would sign a different key.
            const QString thumbKey = encryptPathForConfig(remoteThumbnailKey(thumbOf, false, true), config);
            out.thumbUrl
                = QString::fromUtf8(client.presignGetUrl(profile.bucketName, thumbKey, expirySeconds));
        }
        QString id = key;
        // For a single shared folder the ids become relative to it: with location "a/b", the key
        // "a/b/c/d.txt" becomes "c/d.txt". The URLs above are signed with the full key, which must
        // not be shortened.
        if (singleFolder && id.startsWith(location + QLatin1Char('/')))
            id = id.mid(location.size() + 1);
        out.id = id;
        out.type = file.type;
        out.etag = file.etag;
        out.file_size = file.file_size;
        out.created_at = file.created_at;
        out.updated_at = file.updated_at;
        if (isV2) {
            // Decrypts the already shortened id, so the name re-encrypted under the share key
            // leaves out the path above a single shared folder.
            const QString relativePath = names.decrypt(id);
            out.share_id = encryptPath(relativePath, shareKey, shareKeyTweak(shareKey));
            // Empty files and those of unknown size have no header to read, and a range request on
            // an empty object would fail.
            if (file.file_size.value_or(0) >= 1) {
                QByteArray header;
                // Fetches only the header bytes. They may arrive in several pieces, so they are
                // appended.
                client.getObjectRange(profile.bucketName, key, 0, contentHeaderSizeV2,
                    [&header](const char *data, qsizetype size) {
                        header.append(data, size);
                        return true;
                    });
                switch (detectContentFormat(header)) {
                // One such file stops the whole link. The manifest is uploaded after this loop, so
                // nothing has been written to the bucket yet.
                case ContentFormat::V1:
                    throw SharingError(QStringLiteral("V1 objects detected (") + path
                        + QStringLiteral("). Please migrate them to V2 cipher version."));
                case ContentFormat::V2: {
                    // QByteArray::mid returns fewer bytes without complaint, so the length is
                    // checked before the wrapped key is cut out.
                    if (header.size() < contentHeaderSizeV2)
                        throw SharingError(
                            QStringLiteral("The header of ") + path + QStringLiteral(" is cut short"));
                    // The wrapped key follows the magic and the nonce in the header.
                    const QByteArray wrapped = header.mid(kMagicSize + kNonceSizeV2, kWrappedKeySize);
                    // Only the content key is re-wrapped; the stored object stays as it is. The
                    // share key then opens this file's key without the owner's data key being
                    // handed out.
                    out.share_cek = wrapKey(unwrapKey(wrapped, dataKey), shareKey);
                    break;
                }
                // Unencrypted content needs no key, so the entry goes into the manifest without
                // "share_cek".
                case ContentFormat::Plain:
                    break;
                }
            }
        }
        manifestEntries.append(makeFileEntry(out));
    }

    const QByteArray manifest = shareManifestJson(manifestEntries);
    // The random folder gives each link a manifest of its own, so a new link does not replace the
    // list of an earlier one.
    const QString manifestKey = QLatin1String(kShareManifestFolder) + QLatin1Char('/')
        + randomAlphanumeric(12).toLower() + QStringLiteral("/files.json");
    // The same headers go to the signer and into the request. S3 refuses a presigned PUT whose
    // signed headers differ from those sent.
    const HttpHeaders putHeaders { { "content-type", "application/json" } };
    HttpRequest upload;
    upload.method = "PUT";
    upload.url = client.presignPutUrl(profile.bucketName, manifestKey, putHeaders);
    upload.headers = putHeaders;
    upload.body = manifest;
    upload.timeout = 120s;
    HttpClient http;
    const HttpResponse reply = http.send(upload);
    if (reply.status < 200 || reply.status >= 300)
        throw SharingError(
            QStringLiteral("The share's file list could not be uploaded (status %1)").arg(reply.status));

    DirectShareLink result;
    result.manifestKey = manifestKey;
    result.manifestUrl
        = QString::fromUtf8(client.presignGetUrl(profile.bucketName, manifestKey, expirySeconds));
    // The presigned URL contains "/", "?" and "&", so it is encoded to fit into a single path
    // segment.
    result.link = webAppOrigin + QStringLiteral("/s/") + base64UrlEncode(result.manifestUrl.toUtf8());
    // Browsers do not send the fragment to the server, so the key stays out of the page request.
    // An unencrypted profile gets no fragment.
    if (isV2) {
        result.link += QLatin1Char('#') + base64UrlEncode(shareKey);
    } else if (profile.encryptionKey) {
        result.link += QLatin1Char('#') + base64UrlEncode(profileKeyMaterial(profile));
        result.carriesBucketKey = true;
    }
    return result;
}

bool probeShareCors(const QString &manifestUrl, const QString &webAppOrigin)
{
    HttpRequest request;
    request.url = manifestUrl.toUtf8();
    // Asking for one byte keeps the probe cheap whatever the manifest's size; the usual 206 reply
    // lies within the accepted range.
    request.headers = { { "Origin", webAppOrigin.toUtf8() }, { "Range", "bytes=0-0" } };
    request.timeout = 30s;
    try {
        HttpClient http;
        const HttpResponse reply = http.send(request);
        if (reply.status < 200 || reply.status >= 300)
            return false;
        const QByteArray allowed = reply.header("access-control-allow-origin").trimmed();
        // The origin is compared byte for byte, so webAppOrigin must have the form a browser
        // sends, without a trailing slash.
        return allowed == "*" || allowed == webAppOrigin.toUtf8();
    } catch (const HttpError &) {
        return false;
    }
}

void setupBucketCorsForSharing(const StorageProfile &profile, const QString &webAppOrigin)
{
    const S3Client client = S3Client::fromProfile(profile);
    // Reading is all the web app needs. The manifest's PUT comes from this application, which is
    // not bound by CORS.
    setUpBucketCors(client, profile.bucketName,
        CorsRuleSpec { QString::fromLatin1(kShareCorsRuleId), webAppOrigin,
            { QStringLiteral("GET"), QStringLiteral("HEAD") } });
}

} // namespace halvane
