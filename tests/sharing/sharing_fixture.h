#pragma once

#include "profiles/storage_profile.h"
#include "support/s3_access.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace halvane::test {

// An S3 profile on a test peer's bucket; encrypted when key material is given (80 bytes), V2 when
// asked, names encrypted whenever it is encrypted.
StorageProfile sharingS3Profile(
    const S3Access &access, const QString &bucket, const QByteArray &keyMaterial = {}, bool v2 = false);

// python3 with python3-cryptography's RFC 3394 key wrap: the wrap of key under kek, and the
// unwrap (empty when the integrity check fails).
QByteArray pythonKeyWrap(const QByteArray &key, const QByteArray &kek);
QByteArray pythonKeyUnwrap(const QByteArray &wrapped, const QByteArray &kek);

// curl GET of a URL: the status and body.
struct CurlReply
{
    int status = 0;
    QByteArray body;
    QByteArray headers;
};
CurlReply curlGet(const QString &url, const QStringList &headers = {});

} // namespace halvane::test
