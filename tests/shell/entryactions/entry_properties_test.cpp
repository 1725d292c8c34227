// The properties texts of objects stored on s3rver.
#include "shell/entryactions/entry_properties.h"
#include "shell/entryactions/folder_usage.h"

#include "browser/browser_test_util.h"
#include "browser/entries/entry_completion.h"
#include "browser/operations/storage_operations.h"
#include "crypto/content_encryptor.h"
#include "crypto/encryption_config.h"
#include "profiles/profile_encryption.h"
#include "s3/replies/s3_errors.h"
#include "s3/requests/s3_client.h"
#include "support/s3rver_peer.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

// Builds an entry by hand instead of listing the bucket, so its size and type are exactly what the
// test claims and may differ from the stored object. The name is the last segment of the key:
// "docs/mid.bin" gives "mid.bin", a key without a slash is its own name, and "docs/" gives an
// empty name.
FileEntryPtr fileEntry(const QString &key, qint64 size, const QString &type = QStringLiteral("file"))
{
    auto entry = makeFileEntry();
    entry->id = key;
    entry->filePath = key;
    entry->name = key.section(QLatin1Char('/'), -1);
    entry->type = type;
    entry->file_size = size;
    return entry;
}

class EntryPropertiesTest : public ::testing::Test
{
protected:
    // The server is shared but the bucket is created anew for each test, so fixed keys such as
    // "plain" or "docs/a.txt" can't meet objects of another test.
    void SetUp() override
    {
        auto &peer = test::S3rverPeer::shared();
        bucket = peer.createUniqueBucket(QStringLiteral("props"));
        profile = test::peerProfile(peer.access(), bucket);
    }

    S3Client client() const { return S3Client::fromProfile(profile); }

    // Adds the key fields derived from a fixed password to a copy of the plain profile. Bucket and
    // access stay the same, so an object written through client() can be read back with the
    // encrypted profile. result() waits until the derivation is done.
    StorageProfile encryptedProfile() const
    {
        StorageProfile encrypted = profile;
        const EncryptionPasswordFields fields = encryptionPasswordFields(QStringLiteral("pw")).result();
        encrypted.encryptionKey = fields.encryptionKey;
        encrypted.rcloneDerivedKey = fields.rcloneDerivedKey;
        return encrypted;
    }

    QString bucket;
    StorageProfile profile;
};

TEST_F(EntryPropertiesTest, SizeLinesAndHeaders)
{
    struct Case
    {
        QString key;
        qint64 size;
        QString sizeLine;
        QString folderLine;
    };
    // Sizes use steps of 1000 and the rounded form appears only from the first full step: 999
    // stays "999B", while 1234 / 1000 gives "1.23 KB" next to the byte count. A key without a
    // slash has no folder line.
    const QList<Case> cases {
        { QStringLiteral("small.bin"), 999, QStringLiteral("Size: 999B\n"), QString() },
        { QStringLiteral("docs/mid.bin"), 1234, QStringLiteral("Size: 1234B (1.23 KB)\n"),
            QStringLiteral("Folder: docs\n") },
    };
    for (const Case &c : cases) {
        // The mtime metadata carries half a second, but the expected date is built from the whole
        // second 1700000000. It feeds the Modified line and must not turn up again among the
        // headers, while the owner metadata must.
        client().putObject(bucket, c.key, QByteArray(c.size, 'a'),
            { { QByteArrayLiteral("x-amz-meta-mtime"), QByteArrayLiteral("1700000000.5") },
                { QByteArrayLiteral("x-amz-meta-owner"), QByteArrayLiteral("ann") } });
        // The client is passed by address, so it needs a named object that outlives the call; the
        // temporary used for the upload would not do.
        const S3Client s3 = client();
        const EntryProperties props = gatherEntryProperties(profile, fileEntry(c.key, c.size), &s3);
        EXPECT_TRUE(props.propertiesText.contains(c.sizeLine)) << props.propertiesText.toStdString();
        // Checks both directions: "small.bin" must not start with a folder line, "docs/mid.bin"
        // must.
        EXPECT_EQ(props.propertiesText.startsWith(QStringLiteral("Folder: ")), !c.folderLine.isEmpty());
        if (!c.folderLine.isEmpty())
            EXPECT_TRUE(props.propertiesText.startsWith(c.folderLine)) << props.propertiesText.toStdString();
        EXPECT_TRUE(props.propertiesText.contains(QStringLiteral("Modified:\u00A0\u00A0")
            + formatEntryDate(QDateTime::fromSecsSinceEpoch(1700000000))));
        ASSERT_TRUE(props.headersText.has_value());
        EXPECT_TRUE(props.headersText->contains(QStringLiteral("x-amz-meta-owner: ann\n")));
        EXPECT_FALSE(props.headersText->contains(QStringLiteral("mtime")));
        EXPECT_FALSE(props.nameEncrypted);
        EXPECT_FALSE(props.propertiesText.contains(QStringLiteral("Encrypted path")));
    }
}

// The key is never uploaded, so nothing can be read about the object. What remains is the line
// that comes from the key itself, "a/gone.txt" giving "Folder: a". Not even the entry's own size
// of 5 is shown, and the missing headers are an empty optional rather than an empty text.
TEST_F(EntryPropertiesTest, MissingObjectStillOpensWithoutHeadLines)
{
    const S3Client s3 = client();
    const EntryProperties props
        = gatherEntryProperties(profile, fileEntry(QStringLiteral("a/gone.txt"), 5), &s3);
    EXPECT_TRUE(props.openDialog);
    EXPECT_EQ(props.propertiesText, QStringLiteral("Folder: a\n"));
    EXPECT_FALSE(props.headersText.has_value());
}

TEST_F(EntryPropertiesTest, EncryptionLinesOfV1AndV2Objects)
{
    const StorageProfile encrypted = encryptedProfile();
    // The data key is taken from the same profile that later reads the object, so encryptor and
    // reader agree on it.
    const QByteArray dataKey = dataKeyOf(*encryptionConfigOf(encrypted));
    const QByteArray plain(70000, 'p');
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(plain, QCryptographicHash::Md5).toHex());
    for (const bool isV2 : { false, true }) {
        ContentEncryptor encryptor = ContentEncryptor::create(isV2, dataKey);
        QByteArray object = encryptor.push(plain);
        // The output of finish() belongs to the object too; without it the stored content would be
        // incomplete.
        object += encryptor.finish();
        const QString key = isV2 ? QStringLiteral("v2.bin") : QStringLiteral("v1.bin");
        client().putObject(bucket, key, object);
        const S3Client s3 = client();
        // The last argument asks for the encryption lines. Calls that leave it out, as in the
        // tests above, get the plain properties.
        const EntryProperties props
            = gatherEntryProperties(encrypted, fileEntry(key, object.size()), &s3, std::nullopt, true);
        const QString text = props.propertiesText;
        // Raw size is the stored length, encryption included, while Filesize further down is the
        // 70000 bytes of the plain content.
        EXPECT_TRUE(text.contains(QStringLiteral("Raw size: %1B").arg(object.size()))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("\n\nCipher version: %1\nFilesize: 70000B\nNonce: ")
                                      .arg(isV2 ? QStringLiteral("V2") : QStringLiteral("V1"))))
            << text.toStdString();
        // Comparing with isV2 demands the MD5 of the plain content for V2 and forbids it for V1.
        EXPECT_EQ(text.contains(QStringLiteral("\nMD5: ") + md5 + QLatin1Char('\n')), isV2)
            << text.toStdString();
        EXPECT_TRUE(props.hasEncryptionInfo);
        EXPECT_TRUE(props.warnings.isEmpty());
    }
}

// Three ways in which encryption info can't be given, each with its own outcome: 20 bytes are too
// short and no dialog opens, 50 plain bytes are long enough but bring a warning with an open
// dialog, and an object made with another key puts the error at the end of the text.
TEST_F(EntryPropertiesTest, EncryptionInfoOfShortPlainAndWrongKeyObjects)
{
    const StorageProfile encrypted = encryptedProfile();
    client().putObject(bucket, QStringLiteral("short"), QByteArray(20, 'x'));
    client().putObject(bucket, QStringLiteral("plain"), QByteArray(50, 'x'));
    StorageProfile other = encryptedProfile();
    // Only the derived key differs from the real profile, so the object below is properly
    // encrypted and fails for no other reason than its key.
    other.rcloneDerivedKey = QByteArray(80, '\x07');
    ContentEncryptor foreign = ContentEncryptor::create(true, dataKeyOf(*encryptionConfigOf(other)));
    QByteArray foreignObject = foreign.push(QByteArray(100, 'f'));
    foreignObject += foreign.finish();
    client().putObject(bucket, QStringLiteral("foreign"), foreignObject);
    const S3Client s3 = client();

    const EntryProperties tooShort
        = gatherEntryProperties(encrypted, fileEntry(QStringLiteral("short"), 20), &s3, std::nullopt, true);
    EXPECT_FALSE(tooShort.openDialog);
    EXPECT_EQ(tooShort.warnings, QStringList { QStringLiteral("Object is too short to be encrypted") });

    const EntryProperties plain
        = gatherEntryProperties(encrypted, fileEntry(QStringLiteral("plain"), 50), &s3, std::nullopt, true);
    EXPECT_TRUE(plain.openDialog);
    EXPECT_EQ(plain.warnings, QStringList { QStringLiteral("Object content isn't encrypted") });

    // The entry says size 0 although the stored object is larger. The result must still be the key
    // error and not the warning about a short object.
    const EntryProperties wrongKey
        = gatherEntryProperties(encrypted, fileEntry(QStringLiteral("foreign"), 0), &s3, std::nullopt, true);
    EXPECT_TRUE(wrongKey.propertiesText.endsWith(
        QStringLiteral("\nHash error: Invalid encryption key, can't unwrap CEK.")))
        << wrongKey.propertiesText.toStdString();
}

// Of the seven keys, two are files below the folder: 10 + 1490 = 1500 bytes, shown as 1.50 KB. The
// two directories are "docs/sub", which has no object of its own and is implied by the keys below
// it, and "docs/sub/deep", which exists only through its marker object. The marker "docs/" is the
// folder itself and counts as neither.
TEST_F(EntryPropertiesTest, FolderStatsCountBelowTheFolder)
{
    // Neighbours whose keys start with the folder's name must not count.
    for (const auto &[key, size] : QList<std::pair<QString, int>> { { QStringLiteral("docs/"), 0 },
             { QStringLiteral("docs/a.txt"), 10 }, { QStringLiteral("docs/sub/b.txt"), 1490 },
             { QStringLiteral("docs/sub/deep/"), 0 }, { QStringLiteral("docs-old/c.txt"), 300 },
             { QStringLiteral("docs.txt"), 40 }, { QStringLiteral("other.txt"), 7 } })
        client().putObject(bucket, key, QByteArray(size, 'x'));
    StorageOperations operations;
    // The folder as a listing gives it (no "/") and as a key with one.
    for (const QString &id : { QStringLiteral("docs"), QStringLiteral("docs/") }) {
        SCOPED_TRACE(id.toStdString());
        const StorageUsageStats stats
            = folderStatsOf(operations, profile, *fileEntry(id, 0, QStringLiteral("folder")));
        EXPECT_EQ(folderStatsText(stats).toStdString(), "2 files and 2 directories taking 1.50 KB (1500B)");
    }
}

// Builds the exceptions by hand, so the texts are checked without a server. The general case names
// key, message, status and reason.
TEST(EntryPropertiesFailureText, NamesKeyStatusAndReason)
{
    S3Response response;
    response.status = 403;
    response.reasonPhrase = "Forbidden";
    const auto failure = describeEntryPropertiesFailure(
        std::make_exception_ptr(S3ResponseError(QStringLiteral("Access Denied"), std::nullopt, response)),
        QStringLiteral("a/b"));
    EXPECT_EQ(failure.toastText,
        QStringLiteral(
            "Show object info failed (key: a/b. Message: Access Denied, Status: 403, Reason: Forbidden"));
    // Only the status changes; the reason phrase is still "Forbidden". The fixed text must
    // therefore be chosen by 416, the HTTP status for a range the object can't satisfy, and not by
    // the phrase.
    response.status = 416;
    const auto shortFailure = describeEntryPropertiesFailure(
        std::make_exception_ptr(S3ResponseError(std::nullopt, std::nullopt, response)), QStringLiteral("k"));
    EXPECT_TRUE(shortFailure.warningToast);
    EXPECT_EQ(shortFailure.toastText, QStringLiteral("Object is shorter than minimum encryption length."));
}

} // namespace
