/*
 * Prepares what the media tests play and fetch: objects encrypted by two different writers, a
 * profile holding the matching keys, and a small curl client to look at the answers. An
 * EncryptedMediaSite keeps its files under one root, where plain/ has the plaintext of encrypted
 * objects, rc/ is where rclone writes, and media/ is the bucket folder that object URLs point
 * into. Both writers derive their keys from kPassword, so the one profile fits V1 and V2 objects
 * alike. For tests that need a real bucket, encryptedS3rverProfile puts the same kind of keys on a
 * profile of the shared S3 peer.
 */
#include "media_fixture.h"

#include "crypto/content_encryptor.h"
#include "crypto/key_material.h"
#include "profiles/endpoint_parser.h"
#include "support/s3rver_peer.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace halvane::test {

EncryptedMediaSite::EncryptedMediaSite()
    : root(makeTempDir(QStringLiteral("site")))
{
    // The bucket folder must exist before addV1 runs, because QFile::rename does not create the
    // target's folder.
    QDir().mkpath(root + QStringLiteral("/media"));
    // nginx starts before the profile is built, since the endpoint needs its port.
    nginx = std::make_unique<NginxPeer>(root);
    const QByteArray material = deriveRcloneKeyMaterial(QByteArray(kPassword));
    dataKey = contentDataKey(material);
    profile = StorageProfile(QStringLiteral("media"), QStringLiteral("key"), QStringLiteral("secret"),
        QStringLiteral("http://127.0.0.1:%1").arg(nginx->port()));
    // The profile carries the password as Base64 text and, beside it, the key material derived
    // from the raw password; both must come from the same password.
    profile.encryptionKey = QString::fromLatin1(QByteArray(kPassword).toBase64());
    profile.rcloneDerivedKey = material;
}

void EncryptedMediaSite::addV1(const QString &name, const QByteArray &plain)
{
    const QString plainPath = root + QStringLiteral("/plain/") + name;
    writeFile(plainPath, plain);
    // A crypt remote expects its password in rclone's obscured form. The command prints it with a
    // line end, which trimmed() removes.
    const QString obscured = QString::fromUtf8(
        runProcess(QStringLiteral("rclone"), { QStringLiteral("obscure"), QString::fromLatin1(kPassword) })
            .out)
                                 .trimmed();
    // The remote is described entirely in the connection string, so no config file is needed. The
    // single quotes keep colons and commas in a value from being read as separators. For v1.mp4
    // the copy lands at rc/v1.mp4.bin.
    const QString remote = QStringLiteral(":crypt,remote='%1/rc',password='%2',filename_encryption=off:%3")
                               .arg(root, obscured, name);
    const ProcessResult copy = runProcess(QStringLiteral("rclone"),
        { QStringLiteral("--config"), QStringLiteral("/dev/null"), QStringLiteral("copyto"), plainPath,
            remote });
    // A failed ASSERT leaves this method only; the calling test goes on without the object.
    ASSERT_EQ(copy.exitCode, 0) << copy.err.toStdString();
    // rclone names the object NAME.bin when names are not encrypted.
    ASSERT_TRUE(QFile::rename(root + QStringLiteral("/rc/") + name + QStringLiteral(".bin"),
        root + QStringLiteral("/media/") + name));
}

void EncryptedMediaSite::addV2(const QString &name, const QByteArray &plain)
{
    writeFile(root + QStringLiteral("/plain/") + name, plain);
    // dataKey is the content key taken from the same material that the profile holds, so the
    // profile can decrypt the result.
    ContentEncryptor encryptor = ContentEncryptor::create(true, dataKey);
    QByteArray object = encryptor.push(plain);
    // finish() completes the buffer that push() returned, so the object is written to disk only
    // after it.
    encryptor.finish(object);
    writeFile(root + QStringLiteral("/media/") + name, object);
}

void EncryptedMediaSite::addPlain(const QString &name, const QByteArray &plain)
{
    writeFile(root + QStringLiteral("/media/") + name, plain);
}

StorageProfile encryptedS3rverProfile(const QString &bucketHint, const QByteArray &password, bool v2)
{
    S3rverPeer &peer = S3rverPeer::shared();
    StorageProfile profile(peer.createUniqueBucket(bucketHint), peer.accessKey(), peer.secretKey(), peer.endpoint());
    profile.region = peer.region();
    profile = parseEndpointIntoProfile(profile);
    profile.encryptionKey = QString::fromLatin1(password.toBase64());
    // Key material is derived from the raw password bytes, not from the Base64 text stored just
    // above.
    profile.rcloneDerivedKey = deriveRcloneKeyMaterial(password);
    profile.filepathEncryptionEnabled = true;
    profile.v2CipherEnabled = v2;
    return profile;
}

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(generator.bounded(256));
    return bytes;
}

QByteArray CurlAnswer::header(const QByteArray &name) const
{
    for (const QByteArray &line : headers.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // Names are compared without regard to case. The first match wins, and trimming also drops
        // the carriage return that ends a header line.
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

CurlAnswer curlGet(const QString &url, const QStringList &extraArgs)
{
    const QString dir = makeTempDir(QStringLiteral("curl"));
    // Body and headers go to files, so standard output carries nothing but the status code printed
    // by -w.
    QStringList args { QStringLiteral("-s"), QStringLiteral("-o"), dir + QStringLiteral("/body"),
        QStringLiteral("-D"), dir + QStringLiteral("/headers"), QStringLiteral("-w"),
        QStringLiteral("%{http_code}") };
    args += extraArgs;
    args += url;
    const ProcessResult result = runProcess(QStringLiteral("curl"), args);
    CurlAnswer answer;
    // When no answer arrives, curl prints 000 and the status becomes 0; files it did not write
    // leave the headers and body empty.
    answer.status = result.out.trimmed().toInt();
    QFile headers(dir + QStringLiteral("/headers"));
    if (headers.open(QIODevice::ReadOnly))
        answer.headers = headers.readAll();
    QFile body(dir + QStringLiteral("/body"));
    if (body.open(QIODevice::ReadOnly))
        answer.body = body.readAll();
    return answer;
}

} // namespace halvane::test
