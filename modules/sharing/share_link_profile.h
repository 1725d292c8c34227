#pragma once

#include "profiles/storage_profile.h"

#include <QByteArray>
#include <QString>

namespace halvane {

// "-" read as "+", "_" as "/", then standard base64. Throws SharingError for text that is not
// base64.
QByteArray base64UrlDecode(const QString &text);

// The temporary profile of a received link: the hosted storage endpoint and, by the length of
// the fragment's key, a V2 share key (32 bytes) or V1 key material (80 bytes) given directly.
// Another length opens the share unencrypted (and is logged, without the key).
StorageProfile shareLinkProfile(const QString &keyText, const QString &hostedStorageEndpoint);

} // namespace halvane
