#include "crypto/encodings.h"
#include "crypto/secure_random.h"
#include "s3/requests/s3_client.h"
#include "sharing/hosted_links_api.h"
#include "sharing/hosted_share_link.h"
#include "sharing/share_key_records.h"
#include "sharing/share_keys.h"
#include "sharing/sharing_error.h"
#include "sharing/sharing_fixture.h"
#include "support/links_standin_peer.h"
#include "support/s3rver_peer.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

const QString kOrigin = QStringLiteral("https://web.example.test");

// An empty etag leaves the entry's own value untouched, which is how a test gets a file without
// one. A folder key ending in a slash, such as top/photos/, gives an empty name.
FileEntryPtr entryOf(const QString &key, bool folder, const QString &etag = {})
{
    auto entry = makeFileEntry();
    entry->id = key;
    entry->name = key.section(QLatin1Char('/'), -1);
    entry->filePath = key;
    entry->type = folder ? QStringLiteral("folder") : QStringLiteral("file");
    if (!etag.isEmpty())
        entry->etag = etag;
    return entry;
}

class HostedShareLinkTest : public ::testing::Test
{
protected:
    // Runs after the member initializers below, so s3 and bucket are ready to use here.
    HostedShareLinkTest()
    {
        profile = sharingS3Profile(s3.access(), bucket);
        profile.managedUserId = QStringLiteral("user-1");
        profile.supabaseAccessToken = QStringLiteral("test-token");
    }
    HostedLinksApi api() const
    {
        // The token is read from the profile whenever the callback runs, so a test can reset it
        // after construction. The callback captures the fixture, so the returned object must not
        // outlive it.
        return HostedLinksApi(links.origin(), [this] { return profile.supabaseAccessToken; });
    }
    // Later matches overwrite earlier ones, so the latest recorded request for the path wins. If
    // none matches, the result is an empty object, in which lookups give undefined values instead
    // of failing.
    QJsonObject lastBody(const QString &path) const
    {
        QJsonObject last;
        for (const auto &request : links.requests()) {
            if (request.toObject().value("path").toString() == path)
                last = request.toObject().value("body").toObject();
        }
        return last;
    }

    // The order of s3 and bucket matters, since bucket is created through s3. The S3 server is
    // shared, whereas links is a member and so starts with no recorded requests in each test.
    S3rverPeer &s3 = S3rverPeer::shared();
    QString bucket = s3.createUniqueBucket(QStringLiteral("hosted"));
    LinksStandInPeer links;
    StorageProfile profile;
};

} // namespace

TEST_F(HostedShareLinkTest, OneFolderCoversItsObjectsAndTheFoldersBetweenButNotItsParents)
{
    const S3Client client = S3Client::fromProfile(profile);
    // The nested folder has a placeholder besides its file; the placeholder must not appear among
    // the shared objects.
    for (const auto &key : { "top/photos/a.jpg", "top/photos/2020/b.txt", "top/photos/2020/.blank" })
        client.putObject(bucket, QString::fromLatin1(key), QByteArray("x"));
    const QString link = createHostedShareLink(
        api(), profile, { entryOf(QStringLiteral("top/photos/"), true) }, std::nullopt, kOrigin);
    EXPECT_TRUE(link.startsWith(kOrigin + QStringLiteral("/link/")));
    EXPECT_FALSE(link.contains(QLatin1Char('#')));

    // Read before the listing calls further down, so the last request for this path is the one
    // that created the link.
    const QJsonObject body = lastBody(QStringLiteral("/api/links"));
    // The location is the folder's key without its trailing slash.
    EXPECT_EQ(body.value("shareLocation").toString(), QStringLiteral("top/photos"));
    EXPECT_FALSE(body.contains("validUntil"));
    EXPECT_FALSE(body.contains("wrappedShareKey"));
    QStringList objects;
    for (const auto &value : body.value("objects").toArray())
        objects << value.toString();
    // Listing order is by key; the thumbnail of the image comes last.
    ASSERT_EQ(objects.size(), 5) << objects.join(u' ').toStdString();
    EXPECT_EQ(objects[0], QStringLiteral("top/photos/"));
    EXPECT_TRUE(objects.contains(QStringLiteral("top/photos/2020/b.txt")));
    EXPECT_TRUE(objects.contains(QStringLiteral("top/photos/2020")));
    EXPECT_TRUE(objects.contains(QStringLiteral("top/photos/a.jpg")));
    EXPECT_FALSE(objects.contains(QStringLiteral("top")));
    EXPECT_TRUE(objects.last().startsWith(QStringLiteral(".thumb/l_")));

    // The count covers what was sent and not just files: two folders, two files and one thumbnail
    // make 5.
    const QList<HostedShareLink> rows = listHostedShareLinks(api(), profile);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].shareLocation, QStringLiteral("top/photos"));
    EXPECT_EQ(rows[0].numberOfFiles, 5);
    deleteHostedShareLink(api(), rows[0].shareId);
    EXPECT_TRUE(listHostedShareLinks(api(), profile).isEmpty());
}

TEST_F(HostedShareLinkTest, EncryptedLinkKeepsItsKeyInTheFragmentAndStoresRecords)
{
    const QByteArray material = secureRandomBytes(80);
    // Both fields are set to make the profile an encrypted one; the first 32 bytes of the material
    // are the key that wraps the others.
    profile.encryptionKey = QStringLiteral("cHc=");
    profile.rcloneDerivedKey = material;
    const QByteArray contentKey = secureRandomBytes(32);
    // The service's answer holds the content key wrapped under the owner's key, in hex. Creating
    // the link has to unwrap it and wrap it again under the new share key.
    links.configure({ { "files",
        QJsonArray { QJsonObject { { "objectKey", "docs/a.txt" }, { "eTag", "e1" },
            { "wrappedCek", QString::fromLatin1(wrapKey(contentKey, material.left(32)).toHex()) } } } } });
    const QDateTime until
        = QDateTime::fromString(QStringLiteral("2030-01-02T03:04:05.678Z"), Qt::ISODateWithMs);
    const QString link = createHostedShareLink(api(), profile,
        { entryOf(QStringLiteral("docs/a.txt"), false, QStringLiteral("e1")) }, until, kOrigin);
    // The 44 characters are 32 bytes in padded base64url. The key is recovered from the link
    // itself and then compared with what was sent to the service.
    const QString fragment = link.section(QLatin1Char('#'), 1);
    ASSERT_EQ(fragment.size(), 44);
    const QByteArray shareKey = QByteArray::fromBase64(fragment.toLatin1(), QByteArray::Base64UrlEncoding);

    const QJsonObject body = lastBody(QStringLiteral("/api/links"));
    // The milliseconds must survive the round trip through QDateTime, as must the UTC marker.
    EXPECT_EQ(body.value("validUntil").toString(), QStringLiteral("2030-01-02T03:04:05.678Z"));
    // For a single file the location is its parent folder.
    EXPECT_EQ(body.value("shareLocation").toString(), QStringLiteral("docs"));
    // Unwrapping in Python keeps the check independent of the app's own key wrap. This field is
    // base64, whereas wrappedCek in the records is hex.
    EXPECT_EQ(pythonKeyUnwrap(QByteArray::fromBase64(body.value("wrappedShareKey").toString().toLatin1()),
                  material.left(32)),
        shareKey);
    EXPECT_EQ(body.value("objects").toArray(), QJsonArray { "docs/a.txt" });

    const QJsonArray records = links.records();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(
        pythonKeyUnwrap(
            QByteArray::fromHex(records[0].toObject().value("wrappedCek").toString().toLatin1()), shareKey),
        contentKey);

    // The list gives the same key back from the stored wrap.
    const QList<HostedShareLink> rows = listHostedShareLinks(api(), profile);
    ASSERT_EQ(rows.size(), 1);
    // The service stores only the wrapped share key; the owner's profile unwraps it, and the path
    // must end in the very fragment handed out at creation.
    EXPECT_EQ(hostedShareLinkPath(rows[0].shareId, profile, rows[0].wrappedShareKey),
        QStringLiteral("/link/") + rows[0].shareId + u'#' + fragment);
}

TEST_F(HostedShareLinkTest, ALinkWhoseKeysCannotBeStoredIsRemovedAgain)
{
    profile.encryptionKey = QStringLiteral("cHc=");
    profile.rcloneDerivedKey = secureRandomBytes(80);
    // The link itself can still be created; the failure is set for the later step that stores its
    // keys, which forces the clean-up.
    links.configure(
        { { "failLinkKeys", true }, { "files", QJsonArray { QJsonObject { { "objectKey", "a.txt" } } } } });
    try {
        createHostedShareLink(api(), profile,
            { entryOf(QStringLiteral("a.txt"), false, QStringLiteral("e")) }, std::nullopt, kOrigin);
        FAIL() << "a half-made link was reported as made";
    } catch (const SharingError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("removed again")))
            << error.message().toStdString();
    }
    // The message alone does not prove the removal, so the service is asked what it still holds.
    EXPECT_TRUE(listHostedShareLinks(api(), profile).isEmpty());
}

TEST_F(HostedShareLinkTest, FilesWithoutETagAndMissingTokenFailBeforeAnyLink)
{
    try {
        createHostedShareLink(
            api(), profile, { entryOf(QStringLiteral("a.txt"), false) }, std::nullopt, kOrigin);
        FAIL();
    } catch (const SharingError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("ETag not present for file `a.txt`. Refresh listing."));
    }
    // Works because the callback given to HostedLinksApi looks at the profile on each call.
    profile.supabaseAccessToken.reset();
    EXPECT_THROW(listHostedShareLinks(api(), profile), SharingError);
    // Covers both failures above: neither may reach the service, so no link can be left behind.
    EXPECT_TRUE(links.requests().isEmpty());
}

TEST_F(HostedShareLinkTest, RewrapSendsNothingForAnEmptyPendingList)
{
    profile.encryptionKey = QStringLiteral("cHc=");
    profile.rcloneDerivedKey = secureRandomBytes(80);
    rewrapPendingShareKeys(api(), profile);
    const QJsonArray requests = links.requests();
    // The single request is the one that asks for pending records; with none to complete, no
    // second request may follow.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].toObject().value("path").toString(), QStringLiteral("/api/link-keys-rewrap"));
}

TEST_F(HostedShareLinkTest, RewrapCompletesPendingRecordsAndTheirThumbnails)
{
    const QByteArray material = secureRandomBytes(80);
    profile.encryptionKey = QStringLiteral("cHc=");
    profile.rcloneDerivedKey = material;
    const QByteArray shareKey = secureRandomBytes(32);
    const QString wrapped = QString::fromLatin1(wrapKey(shareKey, material.left(32)).toBase64());
    FileEntry thumbOf;
    thumbOf.id = QStringLiteral("p/a.png");
    thumbOf.etag = QStringLiteral("e9");
    // The thumbnail's description has only an object key, named after the file's ETag: e9 gives
    // .thumb/l_e9.jpg. Its share id and wrapped share key therefore have to be taken from the
    // pending record of the image.
    links.configure(
        { { "pending",
              QJsonArray { QJsonObject { { "objectKey", "p/a.png" }, { "eTag", "e9" }, { "shareId", "s9" },
                  { "wrappedShareKey", wrapped }, { "shareLocation", "p" } } } },
            { "thumbs",
                QJsonObject { { QStringLiteral(".thumb/l_e9.jpg"),
                    QJsonObject { { "objectKey", ".thumb/l_e9.jpg" } } } } } });
    rewrapPendingShareKeys(api(), profile);
    const QJsonArray records = links.records();
    // One pending image gives two records, the image first and its thumbnail second.
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].toObject().value("isThumb").toBool(), false);
    const QJsonObject thumb = records[1].toObject();
    EXPECT_EQ(thumb.value("isThumb").toBool(), true);
    EXPECT_EQ(thumb.value("shareId").toString(), QStringLiteral("s9"));
    EXPECT_EQ(thumb.value("wrappedShareKey").toString(), wrapped);
}

TEST_F(HostedShareLinkTest, ReportSendsTheShareIdOnly)
{
    api().reportShare(QStringLiteral("s-42"));
    const QJsonObject request = links.requests().last().toObject();
    EXPECT_EQ(request.value("path").toString(), QStringLiteral("/api/report-share/s-42"));
    // The fixture's profile does hold a token, so this shows that reporting a share does not send
    // it.
    EXPECT_FALSE(request.value("headers").toObject().contains("authorization"));
}
