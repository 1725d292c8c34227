#pragma once

#include "profiles/storage_profile.h"
#include "support/nginx_peer.h"
#include "support/test_env.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace halvane::test {

// Encrypted objects on disk served by nginx, and a profile whose endpoint is that nginx.
// V1 objects are written by rclone's crypt remote, V2 ones by our encoder.
struct EncryptedMediaSite
{
    static constexpr char kPassword[] = "media proxy pass";

    EncryptedMediaSite();

    // Writes plain under name: the plaintext file "plain/NAME" and the encrypted object "NAME".
    void addV1(const QString &name, const QByteArray &plain);
    void addV2(const QString &name, const QByteArray &plain);
    void addPlain(const QString &name, const QByteArray &plain);
    // Path style: the bucket is the first folder of the site.
    QString objectUrl(const QString &name) const { return nginx->url() + QStringLiteral("media/") + name; }

    QString root;
    std::unique_ptr<NginxPeer> nginx;
    StorageProfile profile;
    QByteArray dataKey;
};

QByteArray randomBytes(qsizetype size, quint32 seed);

// A profile on a fresh bucket of the shared s3rver, with contents and names encrypted under the
// password (V1 contents unless v2).
StorageProfile encryptedS3rverProfile(const QString &bucketHint, const QByteArray &password, bool v2 = false);

// curl as the player: status, headers (lower-case names) and body.
struct CurlAnswer
{
    int status = 0;
    QByteArray headers;
    QByteArray body;
    QByteArray header(const QByteArray &name) const;
};
CurlAnswer curlGet(const QString &url, const QStringList &extraArgs = {});

} // namespace halvane::test
