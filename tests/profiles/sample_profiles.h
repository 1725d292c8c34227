#pragma once

#include "profiles/storage_profile.h"

#include <QByteArray>
#include <QString>

namespace halvane::test {

// An S3 profile of the bucket on one made-up HTTPS endpoint, its endpoint already parsed; with a
// password, its content encryption on.
inline StorageProfile s3(const QString &bucket, const char *password = nullptr)
{
    StorageProfile p(
        bucket, QStringLiteral("AKID"), QStringLiteral("secret"), QStringLiteral("https://s3.example.com"));
    p.useSSL = true;
    p.port = 443;
    p.host = QStringLiteral("s3.example.com");
    if (password)
        p.encryptionKey = QString::fromLatin1(QByteArray(password).toBase64());
    return p;
}

} // namespace halvane::test
