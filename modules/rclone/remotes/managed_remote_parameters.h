#pragma once

#include "profiles/storage_profile.h"

#include <QJsonObject>
#include <QString>

namespace halvane {

// A byte count as the size text of the remote parameters, in decimal megabytes: "5M" for an exact
// multiple of 10^6, else two decimals ("10.49M" for 10 MiB).
QString rcloneSizeText(qint64 bytes);

// "https://host" or "http://host:port": the scheme from useSSL, the port left out when it is the
// scheme's default. The endpoint must have been parsed (host and useSSL set).
QString profileEndpointUri(const StorageProfile &profile);

// The parameters of the "s3" storage remote. Unset values (a profile without region) are left
// out instead of sent as null, which rclone would store as the text "<nil>".
QJsonObject managedStorageRemoteParameters(const StorageProfile &profile);
// The "alias" view over the profile's bucket.
QJsonObject managedPlainViewParameters(const QString &storageRemote, const StorageProfile &profile);
// The "crypt" view over the profile's bucket; "password" holds the password in plain text, for
// rclone to obscure. Never log these.
QJsonObject managedCryptViewParameters(const QString &storageRemote, const StorageProfile &profile);

} // namespace halvane
