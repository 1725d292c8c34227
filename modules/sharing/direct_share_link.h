#pragma once

#include "browser/file_entry.h"
#include "profiles/storage_profile.h"
#include "rclone/daemon/rclone_rpc_result.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvane {

class RcloneBridge;

inline constexpr qint64 kMaxShareExpirySeconds = 604799;
inline constexpr char kShareManifestFolder[] = ".aashare";
// The rule the share links put on a bucket: the web app reads the manifest and the files.
inline constexpr char kShareCorsRuleId[] = "Halvane-share";

// An S3 back end: no rclone remote, or an rclone remote of type "s3".
bool isS3Backend(const StorageProfile &profile);

// The seconds every presigned URL of one link lives: until the chosen time when expiry is on (on
// S3 back ends always, at most 604799), else 604799 on S3 back ends and none elsewhere.
std::optional<qint64> shareExpirySeconds(const std::optional<QDateTime> &expiresAt, bool expiryEnabled,
    bool s3Backend, const QDateTime &now = QDateTime::currentDateTimeUtc());

// "http(s)://" + custom domain or host + "/" + bucket + "/" + the key as stored (not escaped).
QString unsignedObjectUrl(const StorageProfile &profile, const QString &key);
// A presigned GET URL, on the custom domain when one is given. Blocking only for a region lookup.
QString presignedObjectUrl(const StorageProfile &profile, const QString &key, qint64 expirySeconds,
    const std::optional<QString> &customDomain = std::nullopt);

// "operations/publiclink" on the remote; an error in the reply throws.
RcloneRpcResult rclonePublicLink(RcloneBridge &bridge, const QString &remoteName, const QString &path,
    const std::optional<qint64> &expirySeconds, const std::optional<bool> &unlink);

// One file object of the manifest, its keys in order, null ones left out.
QByteArray shareManifestEntryJson(const FileEntry &entry);
// {"shareName": "Share", "files": [...]} as UTF-8 JSON.
QByteArray shareManifestJson(const FileEntryList &entries);

// What a direct link is made of.
struct DirectShareLink
{
    QString link;
    // The manifest's presigned GET URL, for the CORS probe.
    QString manifestUrl;
    QString manifestKey;
    // The link carries the profile's whole key material (V1 encryption): it decrypts every file
    // of the bucket, so it is shown only after the user agreed.
    bool carriesBucketKey = false;
};

// Lists the selection, writes the manifest into ".aashare/<12 characters>/files.json" through a
// presigned PUT and gives the "/s/" link; for a V2 profile names and content keys are re-keyed to
// a new share key that only the fragment carries. Blocking: call it on a worker.
DirectShareLink createDirectShareLink(const StorageProfile &profile, const FileEntryList &entries,
    qint64 expirySeconds, const QString &webAppOrigin);

// GETs the first byte of the manifest as the web app would (Origin, Range) and tells whether the
// reply admits the web app's origin. A failed request answers false. Blocking.
bool probeShareCors(const QString &manifestUrl, const QString &webAppOrigin);

// Adds the share rule (GET and HEAD from the web app) to the bucket's own CORS rules. Blocking.
void setupBucketCorsForSharing(const StorageProfile &profile, const QString &webAppOrigin);

} // namespace halvane
