// A direct link opened as a recipient would: the link's fragment becomes the share profile, the
// share's listing is read from the manifest, and a shared V2 file downloads through the app's own
// download with nothing but the share key.
#include "browser/entries/entry_names.h"
#include "crypto/content_encryptor.h"
#include "crypto/name_cipher.h"
#include "crypto/secure_random.h"
#include "s3/requests/s3_client.h"
#include "sharing/direct_share_link.h"
#include "sharing/share_link_profile.h"
#include "sharing/sharing_fixture.h"
#include "storage/share_entries_database.h"
#include "support/s3rver_peer.h"
#include "transfers/s3_get_object_download.h"

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

TEST(ReceivedLink, V2FolderShareListsAndDownloadsWithTheFragmentAlone)
{
    S3rverPeer &s3 = S3rverPeer::shared();
    const QString bucket = s3.createUniqueBucket(QStringLiteral("received"));
    const QByteArray material = secureRandomBytes(80);
    const StorageProfile owner = sharingS3Profile(s3.access(), bucket, material, true);
    const auto enc
        = [&](const QString &path) { return encryptPath(path, material.mid(32, 32), material.mid(64, 16)); };
    // 70000 bytes is more than 64 KiB. The single x at index 12345 makes the position of the data
    // matter, which a run of equal bytes would not show.
    QByteArray plain(70000, 'r');
    plain[12345] = 'x';
    ContentEncryptor encryptor = ContentEncryptor::create(true, material.left(32));
    QByteArray object = encryptor.push(plain);
    object += encryptor.finish();
    S3Client::fromProfile(owner).putObject(bucket, enc(QStringLiteral("docs/report.txt")), object);
    auto folder = makeFileEntry();
    // The slash follows the encrypted name, so the id is a prefix of the uploaded key.
    folder->id = enc(QStringLiteral("docs")) + u'/';
    folder->type = QStringLiteral("folder");
    const DirectShareLink link
        = createDirectShareLink(owner, { folder }, 3600, QStringLiteral("https://web.example.test"));

    // What the "/s/:shareData" route gets: the path parameter and the fragment.
    const QString shareData = link.link.section(QStringLiteral("/s/"), 1).section(QLatin1Char('#'), 0, 0);
    const QString fragment = link.link.section(QLatin1Char('#'), 1);
    // Only the fragment and the endpoint go in; the owner's profile and key material are not used
    // from here on.
    const StorageProfile recipient = shareLinkProfile(fragment, s3.endpoint());
    ASSERT_TRUE(isShareLinkProfile(recipient));

    const QList<EntryRow> rows = ShareEntriesDatabase::downloadShareListing(
        ShareEntriesDatabase::listingAddress(shareData), ShareListingRetry {}, plainShareEntryHooks());
    const EntryNameDecoder names(recipient);
    std::optional<EntryRow> report;
    for (const EntryRow &row : rows) {
        // Row ids are encrypted, so the file is found by its decrypted name. That name is relative
        // to the shared folder: report.txt, not docs/report.txt.
        if (!row.isFolder() && names.decrypt(row.id, row.shareId) == QStringLiteral("report.txt"))
            report = row;
    }
    // These three checks must stop the test, because the optionals are dereferenced below.
    ASSERT_TRUE(report.has_value()) << rows.size();
    ASSERT_TRUE(report->shareCek.has_value());
    ASSERT_TRUE(report->fullUrl.has_value());

    QByteArray downloaded;
    S3GetObjectRequest request;
    request.url = report->fullUrl->toUtf8();
    // Points at a local variable, so downloaded has to outlive the call that fills it.
    request.outputBytes = &downloaded;
    request.key = report->id;
    // The file's content key comes from the manifest wrapped for this share; the recipient profile
    // supplies the share key that opens it.
    request.shareContentKey = report->shareCek;
    s3GetObjectDownload(recipient, request);
    EXPECT_EQ(downloaded, plain);
}
