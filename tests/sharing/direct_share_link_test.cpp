/*
 * Creates direct share links on a test S3 server and checks the link text, the manifest behind it
 * and what a recipient can fetch. The server tests share a fixture that gives each one its own
 * bucket; they upload objects, call createDirectShareLink and mostly follow the link to its
 * manifest and on to the object URLs. The fragment is what tells the kinds of link apart: a plain
 * bucket has none, V2 carries a 32-byte share key and V1 the owner's whole key material. The last
 * test needs no server and covers expiry and unsigned URLs.
 */
#include "browser/entries/entry_completion.h"
#include "crypto/content_encryptor.h"
#include "crypto/encodings.h"
#include "crypto/name_cipher.h"
#include "crypto/secure_random.h"
#include "s3/checks/bucket_cors.h"
#include "s3/requests/s3_client.h"
#include "sharing/direct_share_link.h"
#include "sharing/share_link_profile.h"
#include "sharing/sharing_error.h"
#include "sharing/sharing_fixture.h"
#include "support/nginx_peer.h"
#include "support/s3rver_peer.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Gives a repeatable pattern with a period of 251: bytes 0, 1 and 2 are 0, 138 and 25. As 251 is
// prime, the period never lines up with power-of-two block sizes, so a dropped or repeated block
// changes the result.
QByteArray patternBytesForShare(qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char((i * 7919) % 251);
    return out;
}

const QString kOrigin = QStringLiteral("https://web.example.test");

FileEntryPtr folderEntry(const QString &key)
{
    auto entry = makeFileEntry();
    entry->id = key;
    entry->type = QStringLiteral("folder");
    return entry;
}

// The name is what follows the last slash: docs/photo.jpg gives photo.jpg, and a key without a
// slash is its own name. With an encrypted key the caller has to set filePath to the readable path
// afterwards.
FileEntryPtr fileEntry(const QString &key, const QString &etag, qint64 size)
{
    auto entry = makeFileEntry();
    entry->id = key;
    entry->name = key.section(QLatin1Char('/'), -1);
    entry->filePath = key;
    entry->type = QStringLiteral("file");
    entry->etag = etag;
    entry->file_size = size;
    return entry;
}

// The text between /s/ and # is the manifest's URL in base64url, an alphabet with neither slash
// nor #, so both cuts are unambiguous. A failed fetch does not stop the test here; a body that is
// no JSON object gives an empty one, which callers notice when they check the size of files.
QJsonObject manifestOf(const QString &link)
{
    const QString data = link.section(QStringLiteral("/s/"), 1).section(QLatin1Char('#'), 0, 0);
    const QString url = QString::fromUtf8(base64UrlDecode(data));
    const CurlReply reply = curlGet(url);
    EXPECT_EQ(reply.status, 200);
    return QJsonDocument::fromJson(reply.body).object();
}

class DirectShareLinkTest : public ::testing::Test
{
protected:
    // Must stay above bucket: members are initialized in declaration order, and the initializer of
    // bucket calls peer.
    S3rverPeer &peer = S3rverPeer::shared();
    QString bucket = peer.createUniqueBucket(QStringLiteral("share"));
};

} // namespace

TEST_F(DirectShareLinkTest, V2LinkIsReadByAnIndependentReaderWithTheFragmentsKeyAlone)
{
    // The 80 bytes hold three keys: 0 to 31 encrypt content, while 32 to 63 and 64 to 79 are the
    // two key arguments of encryptPath.
    const QByteArray material = secureRandomBytes(80);
    const StorageProfile profile = sharingS3Profile(peer.access(), bucket, material, true);
    const S3Client client = S3Client::fromProfile(profile);
    const auto enc
        = [&](const QString &path) { return encryptPath(path, material.mid(32, 32), material.mid(64, 16)); };
    const QByteArray plain = patternBytesForShare(150000);
    // The first argument selects the V2 format; the V1 test passes false. The output of finish has
    // to follow that of push.
    ContentEncryptor encryptor = ContentEncryptor::create(true, material.left(32));
    QByteArray object = encryptor.push(plain);
    object += encryptor.finish();
    client.putObject(bucket, enc(QStringLiteral("album/a.txt")), object);
    client.putObject(bucket, enc(QStringLiteral("album/sub/empty.bin")), QByteArray());
    client.putObject(bucket, enc(QStringLiteral("album/.blank")), QByteArray());

    // The slash is added after encryption, so the id is a prefix of the encrypted keys uploaded
    // above.
    const DirectShareLink link
        = createDirectShareLink(profile, { folderEntry(enc(QStringLiteral("album")) + u'/') }, 3600, kOrigin);
    ASSERT_TRUE(link.link.startsWith(kOrigin + QStringLiteral("/s/")));
    EXPECT_FALSE(link.carriesBucketKey);
    const QString fragment = link.link.section(QLatin1Char('#'), 1);
    // 32 key bytes in padded base64 take 44 characters, 11 groups of 4; without padding it would
    // be 43.
    ASSERT_EQ(fragment.size(), 44);
    EXPECT_TRUE(link.manifestKey.startsWith(QStringLiteral(".aashare/")));
    EXPECT_TRUE(link.manifestKey.endsWith(QStringLiteral("/files.json")));

    const QJsonArray files = manifestOf(link.link).value(QStringLiteral("files")).toArray();
    ASSERT_EQ(files.size(), 2); // the placeholder is left out
    const QByteArray shareKey = base64UrlDecode(fragment);
    QStringList names;
    for (const auto &file : files) {
        const QJsonObject item = file.toObject();
        // The share key serves twice here: whole as the name key, and its first 16 bytes as the
        // last argument. The decrypted path is relative to the shared folder, so
        // album/sub/empty.bin comes back as sub/empty.bin.
        names << decryptPath(item.value(QStringLiteral("share_id")).toString(), shareKey, shareKey.left(16));
        EXPECT_FALSE(item.contains(QStringLiteral("thumbUrl")));
    }
    // The order of the manifest need not match that of the readable names, because the bucket
    // holds encrypted keys.
    names.sort();
    EXPECT_EQ(names, (QStringList { QStringLiteral("a.txt"), QStringLiteral("sub/empty.bin") }));
    for (const auto &file : files) {
        const QJsonObject item = file.toObject();
        // An empty object has no header to re-key.
        EXPECT_EQ(
            item.contains(QStringLiteral("share_cek")), item.value(QStringLiteral("file_size")).toInt() > 0);
    }

    // The script is given the link and the encrypted name of the wanted file, but no key as an
    // argument: what it decrypts with has to come from the fragment.
    const ProcessResult read = runProcess(QStringLiteral("/usr/bin/python3"),
        { sourceDir() + QStringLiteral("/tests/sharing/share_reader.py"), link.link,
            enc(QStringLiteral("a.txt")) });
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    EXPECT_EQ(read.out, plain);
}

TEST_F(DirectShareLinkTest, V1ObjectInAV2ShareFailsBeforeAnyManifestIsWritten)
{
    const QByteArray material = secureRandomBytes(80);
    const StorageProfile profile = sharingS3Profile(peer.access(), bucket, material, true);
    const S3Client client = S3Client::fromProfile(profile);
    const QString key = encryptPath(QStringLiteral("old.txt"), material.mid(32, 32), material.mid(64, 16));
    ContentEncryptor encryptor = ContentEncryptor::create(false, material.left(32));
    QByteArray object = encryptor.push(QByteArray("v1 data"));
    object += encryptor.finish();
    client.putObject(bucket, key, object);
    auto entry = fileEntry(key, QStringLiteral("e1"), object.size());
    // The key is encrypted, and the expected message names the file by its readable path.
    entry->filePath = QStringLiteral("old.txt");
    try {
        createDirectShareLink(profile, { entry }, 3600, kOrigin);
        FAIL() << "a V1 object was shared as V2";
    } catch (const SharingError &error) {
        EXPECT_EQ(error.message(),
            QStringLiteral("V1 objects detected (old.txt). Please migrate them to V2 cipher version."));
    }
    // Looks in the bucket itself, since the exception alone would not show whether a manifest had
    // been uploaded first.
    EXPECT_TRUE(client.listAllObjects(bucket, QStringLiteral(".aashare/")).isEmpty());
}

TEST_F(DirectShareLinkTest, PlainAndV1LinksCarryWhatTheirReaderNeeds)
{
    const S3Client client = S3Client::fromProfile(sharingS3Profile(peer.access(), bucket));
    client.putObject(bucket, QStringLiteral("docs/photo.jpg"), QByteArray("jpeg bytes"));
    client.putObject(bucket, QStringLiteral("docs/readme.txt"), QByteArray("read me"));
    const FileEntryList selection { fileEntry(QStringLiteral("docs/photo.jpg"), QStringLiteral("e1"), 10),
        fileEntry(QStringLiteral("docs/readme.txt"), QStringLiteral("e2"), 7) };

    const DirectShareLink plain
        = createDirectShareLink(sharingS3Profile(peer.access(), bucket), selection, 600, kOrigin);
    EXPECT_FALSE(plain.link.contains(QLatin1Char('#')));
    const QJsonArray files = manifestOf(plain.link).value(QStringLiteral("files")).toArray();
    ASSERT_EQ(files.size(), 2);
    // Reading by index relies on the manifest keeping the order of the selection.
    const QJsonObject photo = files[0].toObject();
    EXPECT_EQ(photo.value(QStringLiteral("id")).toString(), QStringLiteral("docs/photo.jpg"));
    EXPECT_TRUE(photo.contains(QStringLiteral("thumbUrl")));
    EXPECT_FALSE(files[1].toObject().contains(QStringLiteral("thumbUrl")));
    // The URL from the manifest must work as it stands, with no credentials added by the caller.
    const CurlReply fetched = curlGet(files[1].toObject().value(QStringLiteral("fullUrl")).toString());
    EXPECT_EQ(fetched.status, 200);
    EXPECT_EQ(fetched.body, QByteArray("read me"));

    const QByteArray material = secureRandomBytes(80);
    const DirectShareLink v1 = createDirectShareLink(
        sharingS3Profile(peer.access(), bucket, material, false), selection, 600, kOrigin);
    EXPECT_TRUE(v1.carriesBucketKey);
    // A V1 link hands over all 80 bytes, which is why carriesBucketKey is true here and false for
    // V2.
    EXPECT_EQ(base64UrlDecode(v1.link.section(QLatin1Char('#'), 1)), material);
}

TEST_F(DirectShareLinkTest, CorsProbeAndSetUpKeepTheBucketsOwnRules)
{
    const StorageProfile profile = sharingS3Profile(peer.access(), bucket);
    const S3Client client = S3Client::fromProfile(profile);
    client.putObject(bucket, QStringLiteral("a.txt"), QByteArray("a"));
    const DirectShareLink link = createDirectShareLink(
        profile, { fileEntry(QStringLiteral("a.txt"), QStringLiteral("e"), 1) }, 600, kOrigin);
    // No rule has been set on the bucket yet, so the probe has to fail before set-up.
    EXPECT_FALSE(probeShareCors(link.manifestUrl, kOrigin));

    const QByteArray own
        = "<CORSConfiguration><CORSRule><ID>theirs</ID><AllowedOrigin>https://other.test</AllowedOrigin>"
          "<AllowedMethod>PUT</AllowedMethod></CORSRule></CORSConfiguration>";
    // Stored before the set-up call, so that the call has a foreign rule to preserve.
    client.putBucketCors(bucket, own);
    setupBucketCorsForSharing(profile, kOrigin);
    EXPECT_TRUE(probeShareCors(link.manifestUrl, kOrigin));
    const QString rules = QString::fromUtf8(client.getBucketCors(bucket));
    EXPECT_TRUE(rules.contains(QStringLiteral("https://other.test"))) << rules.toStdString();
    // Cuts out the text from the share rule's ID to the end of that rule, so the PUT of the other
    // rule cannot affect the checks. If the ID were missing, the cut would be empty and the GET
    // check would fail.
    const QString ours
        = rules.section(QStringLiteral("Halvane-share"), 1).section(QStringLiteral("</CORSRule>"), 0, 0);
    EXPECT_TRUE(ours.contains(QStringLiteral("<AllowedMethod>GET</AllowedMethod>")));
    EXPECT_TRUE(ours.contains(QStringLiteral("<AllowedMethod>HEAD</AllowedMethod>")));
    EXPECT_FALSE(ours.contains(QStringLiteral("PUT")));

    const QString dir = makeTempDir(QStringLiteral("nginx-share"));
    writeFile(dir + QStringLiteral("/files.json"), QByteArray("{\"shareName\":\"Share\",\"files\":[]}"));
    NginxPeer nginx(dir);
    EXPECT_TRUE(probeShareCors(nginx.url() + QStringLiteral("cors/files.json"), kOrigin));
    EXPECT_FALSE(probeShareCors(nginx.url() + QStringLiteral("files.json"), kOrigin));
    EXPECT_FALSE(probeShareCors(nginx.url() + QStringLiteral("denied/files.json"), kOrigin));
}

TEST(DirectShareForms, ExpiryAndUnsignedUrls)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    // Passing now in makes the results exact. With the third argument true there is a number in
    // each case: one hour gives 3600, while 30 days or no date gives the maximum. With it false, a
    // date counts only if the second argument is true, and 30 days then stays uncapped at 2592000.
    EXPECT_EQ(shareExpirySeconds(now.addSecs(3600), false, true, now), 3600);
    EXPECT_EQ(shareExpirySeconds(now.addDays(30), true, true, now), kMaxShareExpirySeconds);
    EXPECT_EQ(shareExpirySeconds(std::nullopt, false, true, now), kMaxShareExpirySeconds);
    EXPECT_EQ(shareExpirySeconds(std::nullopt, false, false, now), std::nullopt);
    EXPECT_EQ(shareExpirySeconds(now.addDays(30), false, false, now), std::nullopt);
    EXPECT_EQ(shareExpirySeconds(now.addDays(30), true, false, now), 30 * 86400);

    StorageProfile profile(QStringLiteral("pics"), QStringLiteral("k"), QStringLiteral("s"),
        QStringLiteral("https://s3.example.net"));
    profile.host = QStringLiteral("s3.example.net");
    profile.useSSL = true;
    profile.port = 443;
    // The bucket is the first path segment, the default port 443 is left out and the space in the
    // key stays unescaped.
    EXPECT_EQ(unsignedObjectUrl(profile, QStringLiteral("a b/c.jpg")),
        QStringLiteral("https://s3.example.net/pics/a b/c.jpg"));
    profile.customDomain = QStringLiteral("cdn.example.org");
    // The custom domain replaces the host only; the bucket segment stays in the path.
    EXPECT_EQ(unsignedObjectUrl(profile, QStringLiteral("c.jpg")),
        QStringLiteral("https://cdn.example.org/pics/c.jpg"));
}
