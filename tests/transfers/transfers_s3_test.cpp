// Uploads and downloads through the transfer manager against both S3 peers (s3rver, and Swift's
// s3api with real signatures and ListMultipartUploads), counted through a fault proxy: the
// pre-upload check, the stored modification time, the multipart threshold, cancelling and
// resuming multipart uploads.
#include "crypto/name_cipher.h"
#include "profiles/profile_encryption.h"
#include "support/aws_cli.h"
#include "support/release_gate.h"
#include "support/s3rver_peer.h"
#include "support/swift_peer.h"
#include "transfer_peer_fixture.h"
#include "transfers/upload_bytes_as_entry.h"
#include "transfers/upload_transfer_item.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

using namespace halvane;
using namespace halvane::test;

namespace {

constexpr qint64 kMiB = 1024 * 1024;
// The LL suffix makes the product 64 bits wide: 1.7e18 nanoseconds fits below the signed limit of
// about 9.2e18. Tests add a fraction below 1000000000 to it, so the whole second stays 1700000000.
constexpr qint64 kWholeSecondNs = 1700000000LL * 1000000000;

// Runs against both peers through the typed suite below. The base class depends on Peer, so
// inherited members need this-> in its methods and in the typed tests, or the compiler does not
// look them up in the base.
template <typename Peer> class TransferPeers : public TransferPeerFixture<Peer>
{
protected:
    // The finished item shown under that name (keys may be encrypted).
    std::optional<TransferItem> itemNamed(
        const QString &name, FileTransferType type = FileTransferType::upload)
    {
        // Compares the display name and direction but not the status, and returns the first match.
        // A test therefore uses a different name for each file it looks up, and checks the status
        // itself where it matters.
        for (const TransferItem &item : this->manager.activeTransfers()) {
            if (item.displayName == name && item.transferType == type)
                return item;
        }
        return std::nullopt;
    }
};

using Peers = testing::Types<S3rverPeer, SwiftS3Peer>;
TYPED_TEST_SUITE(TransferPeers, Peers);

// These tests need a listing of unfinished multipart uploads, so they run against the Swift peer
// alone.
class SwiftTransfers : public TransferPeerFixture<SwiftS3Peer>
{
protected:
    QStringList unfinishedUploads() const
    {
        const ProcessResult listed = runAws(*peer,
            { QStringLiteral("s3api"), QStringLiteral("list-multipart-uploads"), QStringLiteral("--bucket"),
                bucket, QStringLiteral("--output"), QStringLiteral("json") });
        // An EXPECT is used because ASSERT macros return without a value and would not compile in
        // a method that returns a list. A failed command still fails the test, although the list
        // it yields may be empty.
        EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
        QStringList keys;
        // Output that is empty or has no Uploads field passes through an empty object and an
        // undefined value to an empty array. That is how "nothing unfinished" shows up, and the
        // exit code above tells it apart from a failed command.
        const QJsonArray uploads
            = QJsonDocument::fromJson(listed.out).object().value(QStringLiteral("Uploads")).toArray();
        for (const QJsonValue &upload : uploads)
            keys.append(upload.toObject().value(QStringLiteral("Key")).toString());
        return keys;
    }
    // Starts from a copy of the current profile, so settings other than the two multipart sizes
    // stay as they are. Both sizes are in bytes.
    void useMultipartFrom(qint64 threshold, qint64 partSize)
    {
        StorageProfile changed = profile;
        changed.multipartStartThreshold = threshold;
        changed.multipartPartSize = partSize;
        useProfile(changed);
    }
};

} // namespace

TYPED_TEST(TransferPeers, PreUploadCheckSkipsUnchangedFilesAboveTenThousandBytes)
{
    struct Case
    {
        qint64 size;
        bool storedWithTime;
        bool skipped;
    };
    // At 10000 bytes the upload is always sent; above, an object of that size and the same
    // whole second is kept. An object stored without a time is sent again.
    const QList<Case> cases { { 10000, true, false }, { 10001, true, true }, { 10001, false, false } };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << (c.storedWithTime ? " timed" : " untimed"));
        // The size and the flag together give each case its own key, so no case finds an object
        // left by another: f100001.bin, f100011.bin and f100010.bin.
        const QString name = QStringLiteral("f%1%2.bin").arg(c.size).arg(c.storedWithTime);
        const QByteArray data = patternBytes(c.size, int(c.size));
        const QString path = this->writeLocal(name, data);
        setFileTimeNs(path, kWholeSecondNs + 250000000);
        if (c.storedWithTime) {
            EXPECT_EQ(this->upload({ path }), QStringLiteral("Uploads have finished"));
        } else {
            // This object carries no x-amz-meta-mtime value. Its size and content match the local
            // file, so the missing time is what must cause the second upload.
            this->directClient().putObject(this->bucket, name, data);
        }
        // The baselines are taken after the object is first stored, by either route, so the
        // differences below count the second upload alone.
        const int putsBefore = this->puts(name);
        const int headsBefore = this->heads(name);

        // Only the fraction of the second differs.
        setFileTimeNs(path, kWholeSecondNs + 750000000);
        EXPECT_EQ(this->upload({ path }), QStringLiteral("Uploads have finished"));
        EXPECT_EQ(this->puts(name) - putsBefore, c.skipped ? 0 : 1);
        // The size of 10000 is the last one sent without asking, so it costs no HEAD. With 10001
        // bytes there is one HEAD, whether or not the PUT follows.
        EXPECT_EQ(this->heads(name) - headsBefore, c.size > 10000 ? 1 : 0);
        const std::optional<TransferItem> item = this->itemOf(name);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->status, TransferQueueStatus::completed);
        // This holds for the skipped case too. No PUT answered in that run, so the item must get
        // its etag from the object already stored.
        EXPECT_EQ(item->etag, this->directClient().headObject(this->bucket, name).etag);
    }
}

// A batch with several files in one folder lists that folder once: only a key found there is
// checked before its upload (and kept when unchanged), the others are sent without a check.
TYPED_TEST(TransferPeers, ABatchListsItsFolderOnceAndChecksOnlyTheKeysFoundThere)
{
    QStringList paths;
    for (const QString &name :
        { QStringLiteral("a.bin"), QStringLiteral("b.bin"), QStringLiteral("c.bin") }) {
        // The letter's code serves as the pattern seed (97, 98, 99), so the three files have equal
        // sizes but different bytes. All get the same fixed time, which lets a.bin count as
        // unchanged in the second batch.
        paths.append(this->writeLocal(name, patternBytes(20000, int(name.at(0).unicode()))));
        setFileTimeNs(paths.last(), kWholeSecondNs);
    }
    // Stores a.bin alone first, so that the batch below meets one key that exists and two that do
    // not. The baselines that follow keep the requests of this first upload out of the counts.
    EXPECT_EQ(this->upload({ paths.at(0) }, QStringLiteral("dir")), QStringLiteral("Uploads have finished"));
    const QByteArray listing = "list-type=2";
    const int listsBefore = this->proxy->count("GET", "/" + this->bucket.toUtf8(), listing);
    const int aPuts = this->puts("dir/a.bin");
    const int aHeads = this->heads("dir/a.bin");

    EXPECT_EQ(this->upload(paths, QStringLiteral("dir")), QStringLiteral("Uploads have finished"));
    EXPECT_EQ(this->proxy->count("GET", "/" + this->bucket.toUtf8(), listing) - listsBefore, 1);
    EXPECT_EQ(this->heads("dir/a.bin") - aHeads, 1);
    EXPECT_EQ(this->puts("dir/a.bin") - aPuts, 0) << "unchanged, kept as before";
    for (const QString &key : { QStringLiteral("dir/b.bin"), QStringLiteral("dir/c.bin") }) {
        SCOPED_TRACE(key.toStdString());
        // Neither key was touched before the batch, so the plain totals can be compared without a
        // baseline. No HEAD is expected, since the listing already showed that the key is absent.
        EXPECT_EQ(this->heads(key), 0);
        EXPECT_EQ(this->puts(key), 1);
        EXPECT_EQ(this->directClient().headObject(this->bucket, key).size, 20000);
        ASSERT_TRUE(this->itemOf(key));
        EXPECT_EQ(this->itemOf(key)->status, TransferQueueStatus::completed);
    }
}

// A folder listing that fails leaves each key to its own check, and the uploads go on.
TYPED_TEST(TransferPeers, AFailedFolderListingLeavesEachKeyToItsOwnCheck)
{
    QStringList paths;
    for (const QString &name : { QStringLiteral("d.bin"), QStringLiteral("e.bin") })
        paths.append(this->writeLocal(name, patternBytes(20000, int(name.at(0).unicode()))));
    // One fault is enough, because the batch asks for its folder once. The fault has to be used
    // up, which the check of pendingFaults confirms; otherwise the HEAD counts below would say
    // nothing about a failed listing.
    this->proxy->failNext(FaultProxy::match("GET", "/" + this->bucket.toUtf8(), "list-type=2"), 1, 403);

    EXPECT_EQ(this->upload(paths, QStringLiteral("dir")), QStringLiteral("Uploads have finished"));
    EXPECT_EQ(this->proxy->pendingFaults(), 0) << "the folder was listed";
    for (const QString &key : { QStringLiteral("dir/d.bin"), QStringLiteral("dir/e.bin") }) {
        SCOPED_TRACE(key.toStdString());
        // These keys are as new as b.bin and c.bin in the test above, yet here each costs a HEAD:
        // without a listing, nothing is known about what the folder holds.
        EXPECT_EQ(this->heads(key), 1);
        EXPECT_EQ(this->puts(key), 1);
    }
}

TYPED_TEST(TransferPeers, ModificationTimeIsStoredAndRestoredOnDownload)
{
    const QByteArray data = patternBytes(20000, 3);
    const QString path = this->writeLocal(QStringLiteral("dated.txt"), data);
    setFileTimeNs(path, kWholeSecondNs + 123456789);
    EXPECT_EQ(this->upload({ path }, QStringLiteral("docs")), QStringLiteral("Uploads have finished"));

    const QString key = QStringLiteral("docs/dated.txt");
    const S3ObjectStat stat = this->directClient().headObject(this->bucket, key);
    // The time is stored in seconds with three decimals, cut and not rounded up: 123456789 ns
    // becomes .123. The download can therefore restore 123000000 ns at best, which is the value
    // expected further down.
    EXPECT_EQ(stat.metadataValue("x-amz-meta-mtime"), QByteArray("1700000000.123"));

    // Into a folder that already holds the name: the copy goes beside it, whole and dated.
    const QString downloads = makeTempDir(QStringLiteral("down"));
    writeFile(downloads + QStringLiteral("/dated.txt"), "older");
    // The final true asks for a free name beside an existing file. The older dated.txt keeps its
    // bytes and the download lands in "dated (1).txt".
    const std::optional<TransferItem> item = this->download(
        key, QStringLiteral("dated.txt"), data.size(), downloads + QStringLiteral("/dated.txt"), true);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->status, TransferQueueStatus::completed) << item->error.value_or(QString()).toStdString();
    EXPECT_EQ(readFile(downloads + QStringLiteral("/dated.txt")), QByteArray("older"));
    EXPECT_EQ(readFile(downloads + QStringLiteral("/dated (1).txt")), data);
    EXPECT_EQ(fileTimeNs(downloads + QStringLiteral("/dated (1).txt")), kWholeSecondNs + 123000000);
    // Two files means the old one and the copy, so no temporary file of the download may remain in
    // the folder.
    EXPECT_EQ(QDir(downloads).entryList(QDir::Files).size(), 2);
}

TYPED_TEST(TransferPeers, MultipartStartsExactlyAtTheThresholdAndRoundTrips)
{
    // Copied once before the loop. Each case builds on this copy and not on the profile the case
    // before it installed, so a password cannot carry over.
    StorageProfile plain = this->profile;
    plain.multipartStartThreshold = 10 * kMiB;
    plain.multipartPartSize = 5 * kMiB;
    struct Case
    {
        qint64 size;
        bool encrypted;
        int parts;
    };
    // An encrypted file at the threshold sends its header and tags too: a third, short part.
    const QList<Case> cases { { 10 * kMiB - 1, false, 0 }, { 10 * kMiB, false, 2 }, { 10 * kMiB, true, 3 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << (c.encrypted ? " encrypted" : " plain"));
        this->useProfile(c.encrypted ? withEncryptionPassword(plain, QStringLiteral("pass word")) : plain);
        // The names stay distinct although two cases share a size: big104857590.bin,
        // big104857600.bin and big104857601.bin.
        const QString name = QStringLiteral("big%1%2.bin").arg(c.size).arg(c.encrypted);
        const QByteArray data = patternBytes(c.size, int(c.encrypted));
        const QString path = this->writeLocal(name, data);
        EXPECT_EQ(this->upload({ path }), QStringLiteral("Uploads have finished"));
        const std::optional<TransferItem> item = this->itemNamed(name);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->status, TransferQueueStatus::completed)
            << item->error.value_or(QString()).toStdString();
        EXPECT_EQ(this->partPuts(item->remoteKey), c.parts);
        // The two ways of sending exclude each other. One byte below 10 MiB gives a single PUT and
        // no parts; from the threshold on there are parts and no plain PUT.
        EXPECT_EQ(this->puts(item->remoteKey), c.parts ? 0 : 1);
        EXPECT_EQ(item->remoteKey == name, !c.encrypted);
        // The total is what was sent, so the bar ends at 100 %.
        EXPECT_EQ(item->totalBytes, this->directClient().headObject(this->bucket, item->remoteKey).size);

        const QString target = makeTempDir(QStringLiteral("down")) + QLatin1Char('/') + name;
        const std::optional<TransferItem> down = this->download(item->remoteKey, name, c.size, target);
        ASSERT_TRUE(down);
        EXPECT_EQ(down->status, TransferQueueStatus::completed)
            << down->error.value_or(QString()).toStdString();
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both buffers on a mismatch,
        // here about 10 MiB each.
        EXPECT_TRUE(readFile(target) == data);
    }
}

TYPED_TEST(TransferPeers, LargeObjectsAreReadInRangedPartsExceptV2)
{
    const StorageProfile plain = profileFor(this->proxy->access(), this->bucket);
    struct Case
    {
        const char *name;
        std::optional<bool> v2; // none: no encryption
        int gets; // the probe, then four parts or the one stream
    };
    // The file is 3 MiB and 12345 bytes and is read in parts of 1 MiB, which makes three full
    // parts and a short one. With the probe that is 5 GETs. A v2 object is read as one stream
    // after the probe, so 2.
    const QList<Case> cases { { "plain", std::nullopt, 5 }, { "v1", false, 5 }, { "v2", true, 2 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The condition tests whether v2 holds a value, not what the value is. The "v1" case holds
        // false and is still encrypted; the dereferenced flag then picks the format.
        this->useProfile(c.v2 ? withEncryptionPassword(plain, QStringLiteral("pw"), *c.v2) : plain);
        const QString name = QStringLiteral("%1.bin").arg(QLatin1String(c.name));
        const QByteArray data = patternBytes(3 * kMiB + 12345, 21);
        const QString source = this->writeLocal(name, data);
        setFileTimeNs(source, kWholeSecondNs + 500000000);
        EXPECT_EQ(this->upload({ source }), QStringLiteral("Uploads have finished"));
        const std::optional<TransferItem> up = this->itemNamed(name);
        ASSERT_TRUE(up);
        // For an encrypted object the stored size is larger than the file's. The download below is
        // given this size, as its ranges are cut from the stored bytes.
        const qint64 stored = this->directClient().headObject(this->bucket, up->remoteKey).size;

        // Drops the requests of the upload, so the GET count below belongs to the download alone.
        this->proxy->clearRequests();
        const QString target = makeTempDir(QStringLiteral("down")) + QLatin1Char('/') + name;
        const std::optional<TransferItem> down
            = this->download(up->remoteKey, name, stored, target, false, kMiB);
        ASSERT_TRUE(down);
        EXPECT_EQ(down->status, TransferQueueStatus::completed)
            << down->error.value_or(QString()).toStdString();
        EXPECT_TRUE(readFile(target) == data);
        EXPECT_EQ(this->proxy->count("GET", this->objectPath(up->remoteKey)), c.gets);
        EXPECT_EQ(fileTimeNs(target), kWholeSecondNs + 500000000);
    }
}

TYPED_TEST(TransferPeers, APartCutShortFailsTheRangedDownloadAndKeepsTheTarget)
{
    this->useProfile(withEncryptionPassword(this->profile, QStringLiteral("pw")));
    const QByteArray data = patternBytes(4 * kMiB, 23);
    EXPECT_EQ(this->upload({ this->writeLocal(QStringLiteral("cut.bin"), data) }),
        QStringLiteral("Uploads have finished"));
    const std::optional<TransferItem> up = this->itemNamed(QStringLiteral("cut.bin"));
    ASSERT_TRUE(up);
    const QString folder = makeTempDir(QStringLiteral("down"));
    writeFile(folder + QStringLiteral("/cut.bin"), "kept");

    // Set after the upload has finished, so the cut hits the download. At 2 MiB it falls inside an
    // object of more than 4 MiB, whose parts of 1 MiB cannot all arrive whole.
    this->proxy->cutAfterBytes(2 * kMiB, FaultProxy::Direction::Download);
    const std::optional<TransferItem> down = this->download(up->remoteKey, QStringLiteral("cut.bin"),
        *up->totalBytes, folder + QStringLiteral("/cut.bin"), false, kMiB);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->status, TransferQueueStatus::error);
    EXPECT_EQ(readFile(folder + QStringLiteral("/cut.bin")), QByteArray("kept"));
    // The old file must be the sole entry. Data already fetched before the cut may not stay in the
    // folder under another name.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList { QStringLiteral("cut.bin") });
}

TYPED_TEST(TransferPeers, AnObjectReplacedDuringARangedDownloadFailsIt)
{
    const QByteArray data = patternBytes(3 * kMiB, 31);
    EXPECT_EQ(this->upload({ this->writeLocal(QStringLiteral("swap.bin"), data) }),
        QStringLiteral("Uploads have finished"));
    // Right after the probe, another program stores other bytes of the same size under the key.
    const S3Client direct = this->directClient();
    const QString bucket = this->bucket;
    auto replaced = std::make_shared<std::atomic<bool>>(false);
    // The predicate serves as a hook and not as a fault: it returns false, so no request is
    // refused. It runs while the proxy is handling a request, which places the replacement between
    // the probe and the first ranged read.
    this->proxy->failNext(
        [direct, bucket, replaced](const FaultProxy::Request &r) {
            // The If-Match header sets the ranged reads apart from the probe. It is tested before
            // the exchange, so the probe cannot use up the flag, and the exchange lets a single
            // request do the replacing even when several parts are asked for at once.
            if (r.method == "GET" && !r.header("if-match").isEmpty() && !replaced->exchange(true))
                direct.putObject(bucket, QStringLiteral("swap.bin"), patternBytes(3 * kMiB, 32));
            return false;
        },
        1);
    const QString target = makeTempDir(QStringLiteral("down")) + QStringLiteral("/swap.bin");
    // The new object is as long as the old one, so comparing sizes could not reveal the swap. The
    // etag sent with each ranged read has to.
    const std::optional<TransferItem> down = this->download(
        QStringLiteral("swap.bin"), QStringLiteral("swap.bin"), data.size(), target, false, kMiB);
    ASSERT_TRUE(down);
    EXPECT_TRUE(replaced->load());
    EXPECT_EQ(down->status, TransferQueueStatus::error);
    EXPECT_FALSE(QFileInfo::exists(target));
}

TYPED_TEST(TransferPeers, StreamsUploadAtOnceAndPreviewsReadThemBack)
{
    for (const bool encrypted : { false, true }) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        const StorageProfile plain = profileFor(this->proxy->access(), this->bucket);
        this->useProfile(encrypted ? withEncryptionPassword(plain, QStringLiteral("pw")) : plain);
        // Text that is not valid UTF-8 in the middle.
        const QByteArray text = QByteArray("caf\xc3\xa9 ") + QByteArray("\xff", 1) + QByteArray(" ok");
        ImmediateUpload upload;
        upload.bytes = text;
        upload.remotePath = QStringLiteral("edits/notes.txt");
        upload.batchId = QStringLiteral("editorsave01");
        upload.nameHint = QStringLiteral("txt");
        upload.modTimeSeconds = 1700000000.5;
        QFuture<TransferItem> uploaded = uploadFileImmediately(this->manager, upload);
        ASSERT_TRUE(waitFor(uploaded));
        const TransferItem item = uploaded.result();
        EXPECT_EQ(item.status, TransferQueueStatus::completed);
        EXPECT_EQ(item.displayName, QStringLiteral("notes.txt"));
        const S3ObjectStat stat = this->directClient().headObject(this->bucket, item.remoteKey);
        EXPECT_EQ(item.totalBytes, stat.size);
        // The fraction is padded to three digits: .5 is stored as .500.
        EXPECT_EQ(stat.metadataValue("x-amz-meta-mtime"), QByteArray("1700000000.500"));
        ASSERT_TRUE(this->itemOf(item.remoteKey));

        DownloadSourceEntry entry;
        entry.key = item.remoteKey;
        entry.name = item.displayName;
        QFuture<TextPreviewContent> preview = loadTextPreviewContent(this->manager, entry, std::nullopt);
        ASSERT_TRUE(waitFor(preview));
        // The two bytes of the accented letter decode as one character, while the lone 0xff
        // becomes one replacement character. Bad bytes are shown this way and are not reported as
        // an error.
        EXPECT_EQ(preview.result().text, QStringLiteral("caf\u00e9 \ufffd ok"));
        EXPECT_FALSE(preview.result().error);

        // A cancelled fetch ends with the cancel text.
        EntryFetch fetch(this->manager, entry);
        // The marker tells "finished was not emitted yet" apart from an empty error text.
        QString error = QStringLiteral("unset");
        QObject::connect(&fetch, &EntryFetch::finished, [&](const QString &e) { error = e; });
        // The cancel comes before the start on purpose. The fetch has to remember it and still
        // emit finished, or the wait below would run out.
        fetch.cancel();
        fetch.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return error != u"unset"; }, 20000));
        EXPECT_EQ(error, QStringLiteral("Download cancelled"));
    }
    // The offline listing reads the kept copy, or says it is missing.
    DownloadSourceEntry entry;
    entry.key = QStringLiteral("any");
    // Passing a path makes the preview read the local copy. If that file is missing the result is
    // an error, with no attempt to fetch the key instead.
    QFuture<TextPreviewContent> missing
        = loadTextPreviewContent(this->manager, entry, this->folder + QStringLiteral("/none.txt"));
    ASSERT_TRUE(waitFor(missing));
    EXPECT_EQ(missing.result().error, QStringLiteral("Missing offline file"));
}

TYPED_TEST(TransferPeers, CreateFileStoresAnEmptyObjectAndGivesItsEntry)
{
    for (const bool encrypted : { false, true }) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        const StorageProfile plain = profileFor(this->proxy->access(), this->bucket);
        this->useProfile(encrypted ? withEncryptionPassword(plain, QStringLiteral("pw")) : plain);
        // Read from the profile after useProfile, so it matches what the manager encrypts with.
        // The expected ids below are computed from it.
        const std::optional<EncryptionConfig> config = encryptionConfigOf(this->profile);
        FileEntry folder;
        folder.id = encryptPathForConfig(QStringLiteral("docs"), config);
        folder.filePath = QStringLiteral("docs");
        folder.type = QStringLiteral("folder");
        QFuture<FileEntryPtr> made
            = uploadBytesAsEntry(this->manager, QStringLiteral("  Notes.TXT// "), makeFileEntry(folder));
        ASSERT_TRUE(waitFor(made));
        const FileEntryPtr entry = made.result();
        // Encrypting the path again can serve as the expected value because the same path and
        // configuration give the same encrypted name.
        EXPECT_EQ(entry->id, encryptPathForConfig(QStringLiteral("docs/Notes.TXT"), config));
        EXPECT_EQ(entry->filePath, QStringLiteral("docs/Notes.TXT"));
        EXPECT_EQ(entry->name, QStringLiteral("Notes.TXT"));
        EXPECT_EQ(entry->parent_id, folder.id);
        EXPECT_EQ(entry->type, QStringLiteral("text"));
        // The bare header when encrypted.
        EXPECT_EQ(entry->file_size, encrypted ? 32 : 0);
        EXPECT_EQ(this->directClient().headObject(this->bucket, entry->id).size, *entry->file_size);
    }
}

using S3rverTransfers = TransferPeerFixture<S3rverPeer>;

TEST_F(S3rverTransfers, EachBatchReportsOnlyItsOwnItems)
{
    const QString good = writeLocal(QStringLiteral("good.txt"), "fine");
    // This file is not created, so its upload fails when the item is run and not when it is
    // queued. The size of 4 is merely what the source claims.
    const QString gone = folder + QStringLiteral("/gone.txt");
    // Two batches on the one shared queue: either run may start the other's items.
    QFuture<QString> first = enqueueUploadSources(manager,
        { UploadSource { good, QStringLiteral("good.txt"), 4, QString() } }, QStringLiteral("batchgood001"));
    QFuture<QString> second = enqueueUploadSources(manager,
        { UploadSource { gone, QStringLiteral("gone.txt"), 4, QString() } }, QStringLiteral("batchgone001"));
    ASSERT_TRUE(waitFor(first));
    ASSERT_TRUE(waitFor(second));
    EXPECT_EQ(first.result(), QStringLiteral("Uploads have finished"));
    // The count covers this batch alone, and the first result above stays free of the failure,
    // although both batches share one queue.
    EXPECT_EQ(second.result(), QStringLiteral("Some (1) uploads have failed"));
    EXPECT_EQ(itemOf(QStringLiteral("good.txt"))->status, TransferQueueStatus::completed);
    const std::optional<TransferItem> failed = itemOf(QStringLiteral("gone.txt"));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, TransferQueueStatus::error);
    EXPECT_FALSE(failed->error.value_or(QString()).isEmpty());
}

TEST_F(SwiftTransfers, CancelDuringAMultipartUploadLeavesNoUnfinishedUpload)
{
    useMultipartFrom(10 * kMiB, 5 * kMiB);
    const QString path = writeLocal(QStringLiteral("cancel.bin"), patternBytes(30 * kMiB, 5));
    // The second part waits at the proxy, so the upload is surely running when it is cancelled.
    auto gate = std::make_shared<ReleaseGate>();
    // The gate is shared because the predicate holds it while the test releases it. Returning
    // false lets the held part go on afterwards, and the 30 seconds bound the wait if the test
    // stops before the release.
    proxy->failNext(
        [gate](const FaultProxy::Request &r) {
            if (r.method == "PUT" && r.query().startsWith("partNumber=2&"))
                gate->hold(std::chrono::seconds(30));
            return false;
        },
        1);

    UploadQueueOptions options;
    options.stateStore = stateStore;
    QFuture<QString> run = enqueueUploadSources(manager,
        { UploadSource { path, QStringLiteral("cancel.bin"), 30 * kMiB, QString() } }, randomBatch(),
        options);
    // Waits for progress above zero, so the cancel meets an upload that has already sent data and
    // not one still waiting in the queue.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::optional<TransferItem> item = itemOf(QStringLiteral("cancel.bin"));
            return item && item->status == TransferQueueStatus::inProgress && item->doneBytes.value_or(0) > 0;
        },
        30000));
    // The cancel must come before the release. In the other order the remaining parts could go
    // through and the upload might complete first.
    manager.cancelTransfer(*itemOf(QStringLiteral("cancel.bin")));
    gate->release();
    ASSERT_TRUE(waitFor(run));

    // A cancelled upload is not a failed one.
    EXPECT_EQ(run.result(), QStringLiteral("Uploads have finished"));
    EXPECT_EQ(itemOf(QStringLiteral("cancel.bin"))->status, TransferQueueStatus::canceled);
    EXPECT_TRUE(unfinishedUploads().isEmpty());
    // One abort is expected. Together with the empty listing above and the failing HEAD below, it
    // shows that neither loose parts nor a finished object stay behind.
    EXPECT_EQ(proxy->count("DELETE", objectPath(QStringLiteral("cancel.bin")), "uploadId="), 1);
    EXPECT_THROW(directClient().headObject(bucket, QStringLiteral("cancel.bin")), StorageOperationError);
}

TEST_F(SwiftTransfers, AnUploadCutOffByTheNetworkResumesAfterARestart)
{
    useMultipartFrom(10 * kMiB, 5 * kMiB);
    const QByteArray data = patternBytes(17 * kMiB, 9);
    const QString path = writeLocal(QStringLiteral("resume.bin"), data);
    // From the third part on nothing gets through, the abort included.
    auto parts = std::make_shared<std::atomic<int>>(0);
    // The request that opens the upload passes because no part has been counted yet. The first two
    // part PUTs are counted and let through; from then on every request gets a 503, up to 1000 of
    // them, which leaves room for repeated tries and the abort.
    proxy->failNext(
        [parts](const FaultProxy::Request &r) {
            if (r.method == "PUT" && r.query().startsWith("partNumber=") && parts->load() < 2) {
                ++*parts;
                return false;
            }
            return parts->load() >= 2;
        },
        1000, 503);
    StorageProfile serial = profile;
    // One transfer at a time makes the two part requests let through parts 1 and 2, on which the
    // counts after the restart rely. It also keeps two requests from passing the load and
    // increment above together.
    serial.concurrentUploadTransfers = 1;
    useProfile(serial);
    EXPECT_EQ(upload({ path }), QStringLiteral("Some (1) uploads have failed"));
    EXPECT_EQ(itemOf(QStringLiteral("resume.bin"))->status, TransferQueueStatus::error);
    // The remaining faults must go before the second run, which would otherwise be refused as
    // well. Clearing the requests keeps the parts sent by the first run out of the counts below.
    proxy->clearFaults();
    proxy->clearRequests();
    ASSERT_EQ(unfinishedUploads(), QStringList { QStringLiteral("resume.bin") });

    // A new manager, as after a restart, with the same upload records.
    TransferManager restarted(profiles);
    UploadQueueOptions options;
    options.stateStore = stateStore;
    QFuture<QString> run = enqueueUploadSources(restarted,
        { UploadSource { path, QStringLiteral("resume.bin"), data.size(), QString() } }, randomBatch(),
        options);
    ASSERT_TRUE(waitFor(run));
    EXPECT_EQ(run.result(), QStringLiteral("Uploads have finished"));
    // 17 MiB in parts of 5 MiB gives four parts, the last of 2 MiB. Parts 1 and 2 are already
    // stored and must not be sent again, while part 4 was refused and is sent once. The & ends the
    // number, so 1 cannot match 10.
    EXPECT_EQ(proxy->count("PUT", objectPath(QStringLiteral("resume.bin")), "partNumber=1&"), 0);
    EXPECT_EQ(proxy->count("PUT", objectPath(QStringLiteral("resume.bin")), "partNumber=2&"), 0);
    EXPECT_EQ(proxy->count("PUT", objectPath(QStringLiteral("resume.bin")), "partNumber=4&"), 1);
    EXPECT_TRUE(unfinishedUploads().isEmpty());

    const QString target = makeTempDir(QStringLiteral("down")) + QStringLiteral("/resume.bin");
    download(QStringLiteral("resume.bin"), QStringLiteral("resume.bin"), data.size(), target);
    EXPECT_TRUE(readFile(target) == data);
}

// A queued upload makes its thumbnail from the local file through the maker it was handed, when
// the profile makes thumbnails and the extension allows one; it is stored beside the object unless
// the profile keeps thumbnails local. A failing maker leaves the upload completed.
TEST_F(S3rverTransfers, QueuedUploadsMakeTheirThumbnailFromTheLocalFile)
{
    struct Made
    {
        QString key;
        QString localFile;
        bool upload;
    };
    // Guards made and failing, which both the test and the maker use, as the maker may run on a
    // thread of the upload.
    QMutex lock;
    QList<Made> made;
    bool failing = false;
    UploadThumbnailMaker maker;
    maker.canMake = [](const QString &extension) { return extension == QStringLiteral("jpg"); };
    maker.make = [&](const StorageProfile &, const FileEntry &entry, const QString &localFile, bool upload) {
        QMutexLocker locked(&lock);
        // Recorded before the throw, so a failing maker still counts as having been called.
        made.append({ entry.id, localFile, upload });
        if (failing)
            throw std::runtime_error("no decoder");
    };
    manager.setThumbnailMaker(maker);

    struct Case
    {
        const char *name;
        QString file;
        std::optional<bool> generation;
        std::optional<bool> remoteSave;
        bool fails;
        bool madeOne;
        bool uploaded;
    };
    // The first row shows that unset settings count as on: the thumbnail is made and uploaded.
    // Turning off the remote save changes only the upload flag, while turning off generation or
    // having an unsuitable extension keeps the maker from being called.
    const Case cases[] = {
        { "unset settings", QStringLiteral("a.jpg"), std::nullopt, std::nullopt, false, true, true },
        { "kept local", QStringLiteral("b.jpg"), true, false, false, true, false },
        { "generation off", QStringLiteral("c.jpg"), false, std::nullopt, false, false, false },
        { "no thumbnail for the type", QStringLiteral("d.bin"), std::nullopt, std::nullopt, false, false,
            false },
        { "maker fails", QStringLiteral("e.jpg"), std::nullopt, std::nullopt, true, true, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StorageProfile changed = profile;
        changed.thumbnailsGenerationEnabled = c.generation;
        changed.thumbnailRemoteSave = c.remoteSave;
        useProfile(changed);
        {
            // The lock is held in its own block and let go before the upload. The maker takes the
            // same mutex, which is not recursive, so holding it while waiting for the upload would
            // block both.
            QMutexLocker locked(&lock);
            made.clear();
            failing = c.fails;
        }
        const QString path = writeLocal(c.file, "picture bytes");
        EXPECT_EQ(upload({ path }), QStringLiteral("Uploads have finished"));
        const std::optional<TransferItem> item = itemOf(c.file);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->status, TransferQueueStatus::completed);
        EXPECT_EQ(directClient().headObject(bucket, c.file).etag, item->etag);
        QMutexLocker locked(&lock);
        // The list is read as soon as the batch has finished, so the maker must have been called
        // by then. The ASSERT also protects the calls to first() below, which need a non-empty
        // list.
        ASSERT_EQ(made.size(), c.madeOne ? 1 : 0);
        if (c.madeOne) {
            EXPECT_EQ(made.first().key, c.file);
            EXPECT_EQ(made.first().localFile, path);
            EXPECT_EQ(made.first().upload, c.uploaded);
        }
    }
}
