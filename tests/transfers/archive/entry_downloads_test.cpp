// Folder and zip downloads against s3rver: archive names relative to the page, one failed file
// failing the archive without writing it, unique names in a chosen folder, offline copies.
#include "../transfer_peer_fixture.h"

#include "support/s3rver_peer.h"
#include "transfers/archive/entry_downloads.h"

#include <QDir>

using namespace halvane;
using namespace halvane::test;

namespace {

// Runs folder and zip downloads through the fixture's transfer manager against its storage peer,
// then looks at the target folder, the queue and the messages shown. A test first stores objects
// with put, then starts a download and waits for its future before checking anything. The hooks
// append messages to lists in the fixture, so they must not be called after it is gone. GoogleTest
// builds a new fixture for each test, so these lists start out empty.
FileEntryPtr fileEntry(const QString &key, qint64 size)
{
    FileEntry e;
    e.id = key;
    // Just the last segment, "y.txt" for "a/b/y.txt"; the id and path keep the whole key.
    e.name = key.section(QLatin1Char('/'), -1);
    e.filePath = key;
    e.file_size = size;
    e.type = QStringLiteral("file");
    return makeFileEntry(std::move(e));
}

class EntryDownloads : public TransferPeerFixture<S3rverPeer>
{
protected:
    EntryDownloadHooks hooks()
    {
        EntryDownloadHooks h;
        // Toasts, errors and notices go to separate lists, so a test can tell a harmless "nothing
        // to do" from a failure.
        h.showToast = [this](const QString &t) { toasts.append(t); };
        h.showErrorToast = [this](const QString &t) { errors.append(t); };
        h.showNotice = [this](const QString &t) { notices.append(t); };
        return h;
    }
    void put(const QString &key, const QByteArray &data)
    {
        // The counter gives each local file its own folder, so a/x.txt and b/x.txt can both be
        // prepared under the name x.txt.
        static int n = 0;
        const QString local = writeLocal(QString::number(++n) + QLatin1Char('/') + key.section(QLatin1Char('/'), -1), data);
        // The remote folder is the key without its last segment: "a/b" for "a/b/y.txt" and empty
        // for "x.txt".
        upload({ local }, key.section(QLatin1Char('/'), 0, -2));
        // A failed ASSERT leaves only this helper, not the test that called it; the test is still
        // marked as failed.
        ASSERT_TRUE(itemOf(key).has_value()) << key.toStdString();
        ASSERT_EQ(itemOf(key)->status, TransferQueueStatus::completed);
    }
    std::optional<QString> zip(const FileEntryList &entries, const QString &page, const QString &target)
    {
        ZipDownloadOptions options;
        options.pageFolderPath = page;
        options.targetFolder = target;
        // A fixed clock makes the archive name predictable: download_1700000000123.zip.
        options.nowMs = [] { return qint64(1700000000123); };
        QFuture<std::optional<QString>> run = downloadEntriesAsZip(manager, entries, options, hooks());
        // ASSERT cannot be used in a function that returns a value. If the wait runs out, result()
        // below blocks until the run has ended.
        EXPECT_TRUE(waitFor(run));
        return run.result();
    }

    QStringList toasts, errors, notices;
};

} // namespace

TEST_F(EntryDownloads, ZipOfAFolderPageHoldsPathsBelowIt)
{
    put(QStringLiteral("a/x.txt"), "x content");
    put(QStringLiteral("a/b/y.txt"), "y content");
    const QString downloads = makeTempDir(QStringLiteral("Downloads"));
    // The page is "a", so the members are "x.txt" and "b/y.txt", in the order of the entries.
    const auto path = zip({ fileEntry(QStringLiteral("a/x.txt"), 9), fileEntry(QStringLiteral("a/b/y.txt"), 9) },
        QStringLiteral("a"), downloads);
    ASSERT_TRUE(path.has_value()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(*path, downloads + QStringLiteral("/download_1700000000123.zip"));
    EXPECT_EQ(notices, QStringList { QStringLiteral("File [download_1700000000123.zip] saved to Downloads") });
    // Hidden files are counted too, so a temporary file with a leading dot would show up here.
    EXPECT_EQ(QDir(downloads).entryList(QDir::Files | QDir::Hidden).size(), 1);
    // Python reads the archive independently of the code that wrote it, checking member names,
    // their order and one member's content.
    const ProcessResult py = runProcess(QStringLiteral("python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\nprint(z.namelist(), z.read('b/y.txt'))"),
            *path });
    EXPECT_EQ(py.out.trimmed(), QByteArray("['x.txt', 'b/y.txt'] b'y content'")) << py.err.constData();
    // unzip -t tests each member's checksum and exits with 0 only if they all hold.
    EXPECT_EQ(runProcess(QStringLiteral("unzip"), { QStringLiteral("-tq"), *path }).exitCode, 0);
}

TEST_F(EntryDownloads, OneMissingObjectFailsTheArchiveAndWritesNothing)
{
    put(QStringLiteral("a/x.txt"), "x content");
    const QString downloads = makeTempDir(QStringLiteral("Downloads"));
    // a/gone.txt was never uploaded, so its download fails, and one missing member is enough to
    // give up the whole archive.
    const auto path = zip({ fileEntry(QStringLiteral("a/x.txt"), 9), fileEntry(QStringLiteral("a/gone.txt"), 4) },
        QStringLiteral("a"), downloads);
    EXPECT_FALSE(path.has_value());
    EXPECT_EQ(errors, QStringList { QStringLiteral("Zipping failed. Check Logs or Transfers tab for more details.") });
    EXPECT_TRUE(QDir(downloads).entryList(QDir::Files | QDir::Hidden).isEmpty());
    const auto item = itemOf(QStringLiteral("a/x.txt"), FileTransferType::download);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->status, TransferQueueStatus::completed); // the others still ran to their end
}

TEST_F(EntryDownloads, NothingToZipOrNowhereToPutIt)
{
    FileEntry folder;
    folder.id = QStringLiteral("empty/");
    folder.type = QStringLiteral("folder");
    // Nothing is stored below "empty/", so there is no member to write. That is reported as a
    // toast, not as an error.
    EXPECT_FALSE(zip({ makeFileEntry(folder) }, QString(), makeTempDir()).has_value());
    EXPECT_EQ(toasts, QStringList { QStringLiteral("Nothing to ZIP. Empty folder.") });

    put(QStringLiteral("x.txt"), "x");
    // The target folder does not exist, so the archive cannot be written. The single error also
    // shows that the empty folder above added none.
    EXPECT_FALSE(zip({ fileEntry(QStringLiteral("x.txt"), 1) }, QString(), makeTempDir() + QStringLiteral("/none")).has_value());
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(EntryDownloads, FolderDownloadNeverOverwritesAndRefusesFolders)
{
    put(QStringLiteral("docs/a.txt"), "remote a");
    const QString target = makeTempDir(QStringLiteral("chosen"));
    writeFile(target + QStringLiteral("/a.txt"), "mine");
    // With both a.txt and "a (1).txt" taken, the download must go on to "a (2).txt".
    writeFile(target + QStringLiteral("/a (1).txt"), "mine too");
    QFuture<void> run = downloadEntriesToFolder(manager, { fileEntry(QStringLiteral("docs/a.txt"), 8) }, target, {}, hooks());
    ASSERT_TRUE(waitFor(run));
    EXPECT_EQ(readFile(target + QStringLiteral("/a.txt")), QByteArray("mine"));
    EXPECT_EQ(readFile(target + QStringLiteral("/a (2).txt")), QByteArray("remote a"));

    FileEntry folder;
    folder.id = QStringLiteral("docs/");
    folder.type = QStringLiteral("folder");
    // A folder is refused with a toast, yet the future still finishes, so a caller waiting on it
    // is not held up.
    ASSERT_TRUE(waitFor(downloadEntriesToFolder(manager, { makeFileEntry(folder) }, target, {}, hooks())));
    EXPECT_EQ(toasts, QStringList { QStringLiteral("Folder download is not yet supported") });
}

TEST_F(EntryDownloads, AnUnsafeNameOnAnOnlinePageIsNotCalledOffline)
{
    const QString target = makeTempDir(QStringLiteral("chosen"));
    FileEntry unsafe = *fileEntry(QStringLiteral("x/evil"), 4);
    // Only the display name is changed; the key stays an ordinary one. Joined to the target, ".."
    // would mean the parent folder.
    unsafe.name = QStringLiteral("..");
    ASSERT_TRUE(waitFor(downloadEntriesToFolder(manager, { makeFileEntry(unsafe) }, target, {}, hooks())));
    // The message has to give the name as the reason, not "Not available offline", which belongs
    // to offline pages.
    EXPECT_EQ(errors, QStringList { QStringLiteral("The file name cannot be used on this computer: ..") });
    EXPECT_TRUE(QDir(target).isEmpty());
}

TEST_F(EntryDownloads, OfflinePagesCopyTheCopiesUnderFreeNamesAndReportMissingOnes)
{
    const QString offline = makeTempDir(QStringLiteral("offline"));
    writeFile(offline + QStringLiteral("/a.txt"), "offline a");
    const QString target = makeTempDir(QStringLiteral("chosen"));
    writeFile(target + QStringLiteral("/a.txt"), "mine");
    FolderDownloadOptions options;
    options.offlinePage = true;
    // Gives a path whether or not a file is there. b.txt has no offline copy, so the download
    // itself has to notice and report it, while a.txt is still copied.
    options.offlineCopyPath = [&](const FileEntry &e) { return offline + QLatin1Char('/') + *e.name; };
    ASSERT_TRUE(waitFor(downloadEntriesToFolder(manager,
        { fileEntry(QStringLiteral("a.txt"), 9), fileEntry(QStringLiteral("b.txt"), 1) }, target, options, hooks())));
    EXPECT_EQ(readFile(target + QStringLiteral("/a.txt")), QByteArray("mine"));
    EXPECT_EQ(readFile(target + QStringLiteral("/a (1).txt")), QByteArray("offline a"));
    EXPECT_EQ(errors, QStringList { QStringLiteral("Not available offline: b.txt") });
    // Offline copies are made from disk and leave no row in the transfer queue.
    EXPECT_TRUE(manager.activeTransfers().isEmpty());
}
