// Opening entries with the desktop's application against s3rver, with a stub xdg-open on PATH:
// the fetched copy is opened and watched, a save goes back to the opened key, and only while its
// profile is current; offline pages open their copies.
#include "../transfer_peer_fixture.h"

#include "core/resources/app_directories.h"
#include "support/s3rver_peer.h"
#include "transfers/opening/open_with_system.h"
#include "transfers/opening/opened_files_watcher.h"

#include <QFile>

using namespace halvane;
using namespace halvane::test;

namespace {

// Each test calls openEntryWithSystem with services that point to the fixture's transfer manager
// and watcher, and to callbacks that record toasts and fetch cards. A script named xdg-open,
// placed first on PATH, takes the place of the desktop's opener and writes its arguments to the
// calls file. What was opened is read from that file, and what was uploaded is read from the
// bucket through a separate client.
class OpenWithSystem : public TransferPeerFixture<S3rverPeer>
{
protected:
    void SetUp() override
    {
        TransferPeerFixture::SetUp();
        // A stub opener that records what it was asked to open.
        stubDir = makeTempDir(QStringLiteral("bin"));
        calls = stubDir + QStringLiteral("/calls");
        // Each call appends one line with all its arguments. The arg() call fills in only %1; the
        // %s is left for the shell's printf.
        writeFile(stubDir + QStringLiteral("/xdg-open"), QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '%1'\n").arg(calls).toUtf8());
        // The script needs both rights: execute to be started, and read because /bin/sh opens it
        // as a file.
        QFile::setPermissions(stubDir + QStringLiteral("/xdg-open"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        oldPath = qgetenv("PATH");
        // The stub's directory comes first so that it is found before an installed xdg-open. The
        // old value stays behind it, since the tests also start sh by name.
        qputenv("PATH", stubDir.toUtf8() + ":" + oldPath);
        services.transfers = &manager;
        services.watcher = &watcher;
        services.showToast = [this](const QString &t) { toasts.append(t); };
        services.showFetchCard = [this](const FileEntry &, std::function<void()>) {
            // The counter goes up when a card is shown and down when it is closed, so 0 after a
            // run means that no card was left open.
            ++cards;
            OpenFetchCard card;
            card.progress = [this](qint64 bytes) { fetched += bytes; };
            card.close = [this] { --cards; };
            return card;
        };
    }
    // The environment belongs to the whole process, so the change would otherwise reach the tests
    // that run later.
    void TearDown() override { qputenv("PATH", oldPath); }

    // What the stub was asked to open, once it has been asked `count` times.
    QStringList opened(int count = 1)
    {
        // The opener is a separate process and may write after the future has ended, hence the
        // wait of up to five seconds. When it runs out, the lines found so far are returned, so a
        // missing call shows up as a failed comparison.
        const auto lines = [&] {
            return QFile::exists(calls) ? QString::fromUtf8(readFile(calls)).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                        : QStringList();
        };
        QTest::qWaitFor([&] { return lines().size() >= count; }, 5000);
        return lines();
    }
    FileEntryPtr entry(const QString &key, qint64 size)
    {
        FileEntry e;
        e.id = key;
        // Empty parts are not skipped here, so "x/.." gives the name "..", which one test relies
        // on.
        e.name = key.section(QLatin1Char('/'), -1);
        e.file_size = size;
        e.type = QStringLiteral("text");
        return makeFileEntry(std::move(e));
    }
    QByteArray remote(const QString &key)
    {
        // A missing object or a failed request gives empty bytes, which lets callers poll until
        // the expected content appears.
        try {
            return directClient().getObject(bucket, key);
        } catch (const std::exception &) {
            return {};
        }
    }

    OpenedFilesWatcher watcher;
    OpenWithSystemServices services;
    QString stubDir, calls;
    QByteArray oldPath;
    QStringList toasts;
    int cards = 0;
    qint64 fetched = 0;
};

} // namespace

TEST_F(OpenWithSystem, TheFetchedCopyIsOpenedAndItsSavesGoBackToTheKey)
{
    directClient().putObject(bucket, QStringLiteral("docs/notes.txt"), "remote text\n");
    // The size matches the body: "remote text" is 11 bytes and the newline is the twelfth.
    const FileEntryPtr notes = entry(QStringLiteral("docs/notes.txt"), 12);
    QFuture<bool> run = openEntryWithSystem(services, profile, notes);
    ASSERT_TRUE(waitFor(run));
    EXPECT_TRUE(run.result());
    const QString copy = previewCopyPath(profile, *notes);
    // The list must hold just this path, so a second call or an extra argument would fail the
    // comparison.
    EXPECT_EQ(opened(), QStringList { copy });
    EXPECT_EQ(readFile(copy), QByteArray("remote text\n"));
    EXPECT_EQ(cards, 0);
    EXPECT_TRUE(copy.startsWith(previewFolder() + QLatin1Char('/')));
    EXPECT_TRUE(watcher.isWatched(copy));

    // The user saves in the application: the object follows.
    QTest::qWait(20);
    // The shell writes to the copy as an outside application would. Its text is appended, so the
    // object must end up with the old line followed by the new one.
    runProcess(QStringLiteral("sh"), { QStringLiteral("-c"), QStringLiteral("printf 'edited\\n' >> '%1'").arg(copy) });
    EXPECT_TRUE(QTest::qWaitFor([&] { return remote(QStringLiteral("docs/notes.txt")) == "remote text\nedited\n"; }, 20000));
    // Stored: nothing keeps the copy past the next start any more.
    const QString marker = QFileInfo(copy).absoluteDir().filePath(QString::fromLatin1(kPreviewUploadPendingMarker));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(marker); }, 20000));

    // After a switch to another profile an edit is refused with a message, not sent there.
    StorageProfile other = profile;
    // The other profile gets a bucket of its own, so an upload sent to the wrong place would be
    // seen there.
    other.bucketName = peer->createUniqueBucket(QStringLiteral("other"));
    useProfile(other);
    QTest::qWait(20);
    runProcess(QStringLiteral("sh"), { QStringLiteral("-c"), QStringLiteral("printf 'more\\n' >> '%1'").arg(copy) });
    // The toast shows that the edit has been handled. Only after it do the checks that nothing was
    // uploaded mean anything.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !toasts.isEmpty(); }, 20000));
    EXPECT_TRUE(toasts.last().contains(QStringLiteral("switch back"))) << toasts.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_TRUE(directClient().listAllObjects(other.bucketName, QString()).isEmpty());
    EXPECT_EQ(remote(QStringLiteral("docs/notes.txt")), QByteArray("remote text\nedited\n"));
}

TEST_F(OpenWithSystem, SameNamesFromTwoFoldersGetTwoCopies)
{
    // Both names are report.pdf, so the difference between the paths has to come from the rest of
    // the key. The file name itself is kept at the end.
    const QString a = previewCopyPath(profile, *entry(QStringLiteral("a/report.pdf"), 1));
    const QString b = previewCopyPath(profile, *entry(QStringLiteral("b/report.pdf"), 1));
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.endsWith(QStringLiteral("/report.pdf")));
    // A file called ".." would name the parent directory, so an exception is thrown and no path is
    // returned.
    EXPECT_THROW(previewCopyPath(profile, *entry(QStringLiteral("x/.."), 1)), std::exception);
}

TEST_F(OpenWithSystem, AFailedFetchOpensNothingAndSaysWhy)
{
    QFuture<bool> run = openEntryWithSystem(services, profile, entry(QStringLiteral("missing.txt"), 3));
    ASSERT_TRUE(waitFor(run));
    // A failed fetch ends in the result false and a toast, not in an exception from the future.
    EXPECT_FALSE(run.result());
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_TRUE(toasts[0].startsWith(QStringLiteral("Preview failed. Please try again. ")));
    // The stub creates this file on its first call, so its absence proves that nothing was opened.
    // Calling opened() instead would wait for its full timeout.
    EXPECT_FALSE(QFile::exists(calls));
    EXPECT_EQ(cards, 0);
}

TEST_F(OpenWithSystem, OfflinePagesOpenTheirCopies)
{
    const QString offline = makeTempDir(QStringLiteral("offline"));
    writeFile(offline + QStringLiteral("/small"), "small");
    QFile big(offline + QStringLiteral("/big"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Resizing gives the file its length, one byte over the limit, without writing that much data.
    ASSERT_TRUE(big.resize(kOpenInPlaceLimit + 1));
    big.close();
    OpenWithSystemOptions options;
    options.offlinePage = true;
    QString copyOf;
    // The lambda holds copyOf by reference, so changing the variable between calls picks the next
    // copy.
    options.offlineCopyPath = [&](const FileEntry &) { return offline + QLatin1Char('/') + copyOf; };

    copyOf = QStringLiteral("small");
    const FileEntryPtr small = entry(QStringLiteral("s.txt"), 5);
    ASSERT_TRUE(waitFor(openEntryWithSystem(services, profile, small, options)));
    copyOf = QStringLiteral("big");
    ASSERT_TRUE(waitFor(openEntryWithSystem(services, profile, entry(QStringLiteral("b.bin"), kOpenInPlaceLimit + 1), options)));
    // At 5 bytes the small file is opened through a preview copy, while the one a byte over the
    // limit is opened in place in the offline folder.
    EXPECT_EQ(opened(2), (QStringList { previewCopyPath(profile, *small), offline + QStringLiteral("/big") }));

    copyOf = QStringLiteral("gone");
    QFuture<bool> missing = openEntryWithSystem(services, profile, entry(QStringLiteral("g.txt"), 1), options);
    ASSERT_TRUE(waitFor(missing));
    // With no copy on disk the call gives false and a message, and does not fetch the object
    // instead.
    EXPECT_FALSE(missing.result());
    EXPECT_EQ(toasts, QStringList { QStringLiteral("The offline copy of this file is missing.") });
}
