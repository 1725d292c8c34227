#pragma once

#include "profiles/storage_profile.h"

#include <QByteArray>
#include <QString>

namespace halvane {

// Values that recognise a connection again and name what belongs to it. Each is a pure function
// of the profile; none is stored in it. Functions that need the connection digest throw
// ProfileError for an S3 profile whose useSSL or host is unset (parse the endpoint first).

// SHA-256 over the hashes of bucket, key id, secret, TLS flag, port, host and, when asked, the
// encryption key. The endpoint text and the region do not enter it.
QByteArray profileFieldDigest(const StorageProfile &profile, bool withEncryptionKey);

// The hosted user id, else base64(SHA-256(rcloneRemoteName)), else base64 of the field digest
// with the encryption key. Stored as "selectedCredentialsId"; the one way to compare profiles.
QString profileId(const StorageProfile &profile);
// The same with the digest taken without the encryption key, so a password change keeps it.
QString profileIdWithoutEncryptionKey(const StorageProfile &profile);

// Names the per-profile folder of the local databases: hex(SHA-256(host "|" bucket)) for S3,
// profileIdWithoutEncryptionKey otherwise.
QString profileStorageId(const StorageProfile &profile);

// URL-safe base64 (padding kept) of a salted SHA-256; suffix of the preference key
// "lastCacheRefreshTimestampMs".
QString profileCacheKey(const StorageProfile &profile);
QString cacheRefreshTimestampKey(const StorageProfile &profile);

// 16 bytes from which the names of the app-made rclone remotes are formed.
QByteArray remoteIdBytes(const StorageProfile &profile);

// "*": the mount takes the next free drive letter.
QString mountPointForProfile(const StorageProfile &profile);
// The volume name of a mount: "halvane_" and the remote, profile, bucket or e-mail name, reduced to
// letters, digits and "_".
QString profileMountFolderName(const StorageProfile &profile);

// The text before the first "@" with everything but word characters and white space removed.
QString emailLocalPart(const QString &email);
// The prefix followed by the hosted account's e-mail name, else the profile name, else the bucket.
// Throws ProfileError for a hosted profile without an e-mail address.
QString profileDisplayName(const StorageProfile &profile, const QString &prefix = QString());

} // namespace halvane
