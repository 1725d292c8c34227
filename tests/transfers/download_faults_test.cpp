// Downloads against a loopback server that answers badly: wrong statuses, short bodies, missing
// headers, stalls and encodings. A failed download never touches the file already at the target.
#include "browser/entries/entry_paths.h"
#include "core/logging/logger.h"
#include "profiles/profile_state.h"
#include "s3/replies/storage_operation_error.h"
#include "support/serving_thread.h"
#include "support/test_env.h"
#include "transfers/download_entry.h"
#include "transfers/transfer_manager.h"

#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QMutex>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Drives downloadEntryToFile against a loopback HTTP server whose routes each answer in one fixed
// way, then checks the queue item, the error text and the files on disk. The server, its port and
// the stop flag are shared by the whole suite and set up once; the profile state, manager and
// folder are new for each test. The download helper starts a transfer, keeps the event loop
// running until it ends and returns the manager's item for that key. The 5000 byte body is what
// most routes send, so a target file can be compared with it directly.
const QByteArray kBody(5000, 'x');

// Every log record's message while it lives.
class AllLogs
{
public:
    AllLogs()
    {
        // Subscribing in the constructor body means that the mutex and text already exist when the
        // first record arrives. The callback holds this, so the destructor has to unsubscribe
        // before the object goes away.
        m_subscription = Logger::subscribe([this](const LogRecord &record) {
            QMutexLocker lock(&m_mutex);
            m_text += record.message + u'\n';
        });
    }
    ~AllLogs() { Logger::unsubscribe(m_subscription); }
    QString text() const
    {
        // The copy is made while the lock is held, so a record logged from another thread cannot
        // change the text halfway.
        QMutexLocker lock(&m_mutex);
        return m_text;
    }

private:
    int m_subscription = 0;
    mutable QMutex m_mutex;
    QString m_text;
};

// The ETag and date that a well-formed answer carries. Routes that test a missing header set
// theirs by hand instead.
void standardHeaders(httplib::Response &res)
{
    res.set_header("ETag", "\"abc\"");
    res.set_header("Last-Modified", "Tue, 14 Nov 2023 22:13:20 GMT");
}

class DownloadFaultsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        server = new httplib::Server;
        server->Get("/ok", [](const httplib::Request &req, httplib::Response &res) {
            standardHeaders(res);
            // Names the same second as Last-Modified, 1700000000, but adds microseconds, so only
            // this header can account for the fraction the test finds on the file.
            res.set_header("x-amz-meta-mtime", "1700000000.123456");
            // Stored by the server's handler and read by the test after its download has finished.
            lastAcceptEncoding = QByteArray::fromStdString(req.get_header_value("Accept-Encoding"));
            res.set_content(kBody.toStdString(), "application/octet-stream");
        });
        server->Get("/noetag", [](const httplib::Request &, httplib::Response &res) {
            res.set_header("Last-Modified", "Tue, 14 Nov 2023 22:13:20 GMT");
            res.set_content(kBody.toStdString(), "application/octet-stream");
        });
        server->Get("/forbidden", [](const httplib::Request &, httplib::Response &res) {
            res.status = 403;
            // The body is part of the expected error text, after the status code. The next route
            // has an empty body, so there the message ends at the code.
            res.set_content("<Error><Code>AccessDenied</Code></Error>", "application/xml");
        });
        server->Get("/missing", [](const httplib::Request &, httplib::Response &res) {
            res.status = 404;
            res.set_content("", "application/xml");
        });
        server->Get("/partial", [](const httplib::Request &, httplib::Response &res) {
            // Everything else about this answer is complete, headers and body included, so the
            // status alone must make the download fail. Being in the 2xx range is not enough.
            res.status = 206;
            standardHeaders(res);
            res.set_content(kBody.toStdString(), "application/octet-stream");
        });
        server->Get("/nolastmodified", [](const httplib::Request &, httplib::Response &res) {
            // Only Last-Modified is missing here. The /noetag route is the counterpart: it lacks
            // the ETag and must succeed.
            res.set_header("ETag", "\"abc\"");
            res.set_content(kBody.toStdString(), "application/octet-stream");
        });
        server->Get("/nolength", [](const httplib::Request &, httplib::Response &res) {
            standardHeaders(res);
            // A chunked answer has no Content-Length. All 5000 bytes arrive, but there is no
            // announced size to check them against.
            res.set_chunked_content_provider(
                "application/octet-stream", [](size_t offset, httplib::DataSink &sink) {
                    // The provider is called again with the number of bytes sent so far: the first
                    // call writes the body and the second ends it.
                    if (offset == 0)
                        sink.write(kBody.constData(), kBody.size());
                    else
                        sink.done();
                    return true;
                });
        });
        server->Get("/short", [](const httplib::Request &, httplib::Response &res) {
            standardHeaders(res);
            // Announces 5000 bytes, of which 2500 are sent before the provider gives up.
            res.set_content_provider(size_t(kBody.size()), "application/octet-stream",
                [](size_t offset, size_t, httplib::DataSink &sink) {
                    if (offset > 0)
                        return false; // the connection ends with half the body
                    sink.write(kBody.constData(), kBody.size() / 2);
                    return true;
                });
        });
        server->Get("/stall", [](const httplib::Request &, httplib::Response &res) {
            standardHeaders(res);
            res.set_content_provider(size_t(kBody.size()), "application/octet-stream",
                [](size_t offset, size_t, httplib::DataSink &sink) {
                    if (offset == 0) {
                        // Ten bytes get through, so the answer has begun and the client is left
                        // waiting in the middle of the body.
                        sink.write(kBody.constData(), 10);
                        return true;
                    }
                    // Nothing more is written. Returning to the flag every 200 ms keeps the
                    // connection open past the client's timeout, yet lets the handler end soon
                    // after the suite begins to shut down.
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    return !stopping.load();
                });
        });
        server->Get("/gzip", [](const httplib::Request &, httplib::Response &res) {
            standardHeaders(res);
            // Stored with Content-Encoding: gzip; the object is these bytes as they are.
            res.set_header("Content-Encoding", "gzip");
            res.set_content(gzipped().toStdString(), "application/octet-stream");
        });
        // The port is known only once the server has started, so profiles and URLs are built
        // later, in each test.
        port = serving.start(*server);
    }
    static void TearDownTestSuite()
    {
        // The flag comes first so that a stalled handler can return while the server is being
        // stopped. The server is deleted last because the serving thread works on it.
        stopping = true;
        serving.stop();
        delete server;
    }

    static QByteArray gzipped()
    {
        // "hello\n", gzip-compressed.
        return QByteArray::fromHex("1f8b08000000000002ffcb48cdc9c9e7020020303a3606000000");
    }

    QByteArray url(const char *path) const { return "http://127.0.0.1:" + QByteArray::number(port) + path; }

    void SetUp() override
    {
        StorageProfile profile(QStringLiteral("bucket"), QStringLiteral("k"), QStringLiteral("s"),
            QStringLiteral("http://127.0.0.1:%1").arg(port));
        profile.host = QStringLiteral("127.0.0.1");
        profile.port = port;
        profile.useSSL = false;
        // One second, well below the 20 seconds the tests wait, so that a stalled answer ends as a
        // failed download and not as a test timeout.
        profile.downloadTimeoutMsec = 1000;
        // The manager refers to this profile state, so the profile has to be in place before a
        // test starts a download.
        profiles.setProfilesAndCurrent({ profile }, profile);
        folder = makeTempDir(QStringLiteral("downloads"));
    }

    // Downloads into folder/name over an existing file; gives the item the manager holds.
    std::optional<TransferItem> download(
        const QByteArray &from, const QString &name = QStringLiteral("f.bin"))
    {
        DownloadSourceEntry entry;
        entry.key = QStringLiteral("objects/") + name;
        entry.name = name;
        // Every download claims 5000 bytes, even the gzip one, whose body is shorter and still
        // completes. A listed size that differs from the answer is therefore no reason to fail.
        entry.size = kBody.size();
        entry.url = from;
        DownloadToFileOptions options;
        options.targetPath = folder + QLatin1Char('/') + name;
        options.batchId = QStringLiteral("batch");
        // Errors are not rethrown with these options, so a failure is read from the item's status
        // and error.
        QFuture<void> future = downloadEntryToFile(manager, entry, options);
        // qWaitFor keeps handling events while it waits. Blocking on the future instead would stop
        // anything that needs this thread's event loop.
        EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 20000));
        QCoreApplication::processEvents();
        // Items are matched by remote key. A download that left no row gives nullopt, which the
        // tests treat as a failure.
        for (const TransferItem &item : manager.activeTransfers()) {
            if (item.remoteKey == entry.key)
                return item;
        }
        return std::nullopt;
    }

    QStringList folderFiles() const { return QDir(folder).entryList(QDir::Files, QDir::Name); }

    static inline httplib::Server *server = nullptr;
    static inline ServingThread serving;
    static inline int port = 0;
    // Written by the test thread and read by the server's handlers, hence atomic.
    static inline std::atomic_bool stopping = false;
    static inline QByteArray lastAcceptEncoding;
    ProfileState profiles;
    // Must stay below profiles: members are built in order of declaration and destroyed in
    // reverse, so the manager never refers to a state that is already gone.
    TransferManager manager { profiles };
    QString folder;
};

} // namespace

TEST_F(DownloadFaultsTest, FailuresLeaveTheExistingFileAndNoTemporaryFile)
{
    const QList<QPair<const char *, QString>> cases {
        { "/forbidden", QStringLiteral("HTTP response code: 403. <Error><Code>AccessDenied</Code></Error>") },
        { "/missing", QStringLiteral("HTTP response code: 404") },
        { "/partial", QStringLiteral("Error status code: 206") },
        { "/nolastmodified", QStringLiteral("Missing last-modified header") },
        { "/nolength", QStringLiteral("Error incorrect size: 5000 != missing content-length") },
        { "/short", QString() },
        { "/stall", QString() },
    };
    for (const auto &[path, error] : cases) {
        SCOPED_TRACE(path);
        // Written anew for each case, so damage done by one failure cannot hide in the next.
        writeFile(folder + QStringLiteral("/f.bin"), "keep me");
        const std::optional<TransferItem> item = download(url(path));
        ASSERT_TRUE(item);
        EXPECT_EQ(item->status, TransferQueueStatus::error);
        ASSERT_TRUE(item->error);
        // Where no text is given, the wording for a broken or stalled connection is left open, and
        // just some message is required.
        if (!error.isEmpty())
            EXPECT_EQ(*item->error, error);
        else
            EXPECT_FALSE(item->error->isEmpty());
        EXPECT_EQ(readFile(folder + QStringLiteral("/f.bin")), QByteArray("keep me"));
        // No second file may remain, so the failed download must have removed any partial file it
        // made in the listing.
        EXPECT_EQ(folderFiles(), QStringList { QStringLiteral("f.bin") });
    }
}

TEST_F(DownloadFaultsTest, WholeObjectReplacesTheTargetWithItsTimeToTheMicrosecond)
{
    writeFile(folder + QStringLiteral("/f.bin"), "old");
    const std::optional<TransferItem> item = download(url("/ok"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->status, TransferQueueStatus::completed) << item->error.value_or(QString()).toStdString();
    // Asking for "identity" tells the server not to compress the answer, so the bytes received are
    // the bytes stored.
    EXPECT_EQ(lastAcceptEncoding, QByteArray("identity"));
    EXPECT_EQ(readFile(folder + QStringLiteral("/f.bin")), kBody);
    EXPECT_EQ(folderFiles(), QStringList { QStringLiteral("f.bin") });
    struct stat info
    {
    };
    // stat is used because the check needs nanoseconds, while QFileInfo gives times in
    // milliseconds.
    ASSERT_EQ(::stat(QFile::encodeName(folder + QStringLiteral("/f.bin")).constData(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, 1700000000);
    // .123456 seconds are 123456000 ns; a time cut to milliseconds would give 123000000.
    EXPECT_EQ(info.st_mtim.tv_nsec, 123456000);
}

TEST_F(DownloadFaultsTest, MissingEtagStillSucceedsAndStoredEncodingIsKept)
{
    // The ETag is optional, unlike Last-Modified and the length, whose absence fails the download.
    std::optional<TransferItem> item = download(url("/noetag"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->status, TransferQueueStatus::completed) << item->error.value_or(QString()).toStdString();

    item = download(url("/gzip"), QStringLiteral("g.gz"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->status, TransferQueueStatus::completed) << item->error.value_or(QString()).toStdString();
    // The Content-Encoding header must not lead to unpacking: the file has to hold the compressed
    // bytes as they were sent.
    EXPECT_EQ(readFile(folder + QStringLiteral("/g.gz")), gzipped());
}

TEST_F(DownloadFaultsTest, NamesAtTheFileSystemLimitDownload)
{
    // 247 to 255 bytes: the temporary name and " (1)" must still fit the 255-byte limit.
    for (const int bytes : { 247, 250, 255 }) {
        SCOPED_TRACE(bytes);
        // Two-byte characters too, so that shortening never splits one.
        const QString name = QString(bytes - 8 - 4, u'n') + QStringLiteral("éé") + QStringLiteral("ab.mkv");
        ASSERT_EQ(QFile::encodeName(name).size(), bytes - 2);
        // Two more letters before ".mkv" bring the name to the full count, so each pass covers
        // both bytes - 2 and bytes.
        const QString longer = QString(name).insert(name.size() - 4, QStringLiteral("xx"));
        for (const QString &n : { name, longer }) {
            const std::optional<TransferItem> item = download(url("/ok"), n);
            ASSERT_TRUE(item);
            EXPECT_EQ(item->status, TransferQueueStatus::completed)
                << item->error.value_or(QString()).toStdString();
            EXPECT_EQ(readFile(folder + u'/' + n), kBody);
        }
        DownloadSourceEntry entry;
        entry.key = longer;
        entry.name = longer;
        entry.url = url("/ok");
        DownloadToFileOptions options;
        // The longer name exists from the loop above, so this download has to find another one and
        // cannot simply replace the file.
        options.findUniqueName = true;
        options.targetPath = folder + u'/' + longer;
        options.batchId = QStringLiteral("limit");
        options.rethrowErrors = true;
        QFuture<void> future = downloadEntryToFile(manager, entry, options);
        ASSERT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 20000));
        // With rethrowErrors set, a failed download would throw here instead of only marking its
        // item.
        EXPECT_NO_THROW(future.waitForFinished());
        // The same function that numbers names predicts the file to look for. A 255 byte name plus
        // the 4 bytes of " (1)" would be 259, so the stem must be shortened while the number and
        // extension stay whole.
        const QString second = uniqueNameCandidate(folder + u'/' + longer, longer, 1);
        EXPECT_LE(QFile::encodeName(QFileInfo(second).fileName()).size(), 255);
        EXPECT_TRUE(second.endsWith(QStringLiteral(" (1).mkv"))) << second.right(20).toStdString();
        EXPECT_EQ(readFile(second), kBody);
    }
    // No temporary file is left behind.
    for (const QString &file : folderFiles())
        EXPECT_FALSE(file.contains(QStringLiteral(".mkv.")) || file.endsWith(QStringLiteral(".part")))
            << file.toStdString();

    // A name no file system takes fails at once with its own reason, not a hundred "exists".
    AllLogs logs;
    DownloadSourceEntry entry;
    // 300 bytes are over the limit of 255, and this is the requested name itself, not one that
    // grew by a number.
    entry.key = QString(300, u'z');
    entry.name = entry.key;
    entry.url = url("/ok");
    DownloadToFileOptions options;
    options.findUniqueName = true;
    options.targetPath = folder + u'/' + entry.key;
    options.batchId = QStringLiteral("limit");
    options.rethrowErrors = true;
    QFuture<void> future = downloadEntryToFile(manager, entry, options);
    ASSERT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 20000));
    try {
        future.waitForFinished();
        // Reached only if no exception came, so a download that wrongly succeeds fails the test.
        FAIL() << "a 300-byte name cannot be written";
    } catch (const StorageOperationError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Failed to open file for write: File name too long"));
    }
    // If the failed open were taken for a name already in use, the search would go on through the
    // numbered names and log this text for them.
    EXPECT_FALSE(logs.text().contains(QStringLiteral("File already exists")));
}

TEST_F(DownloadFaultsTest, UniqueNamesAreReservedAndRunOutAfterAHundred)
{
    writeFile(folder + QStringLiteral("/a.txt"), "0");
    writeFile(folder + QStringLiteral("/a (1).txt"), "1");
    DownloadSourceEntry entry;
    entry.key = QStringLiteral("a.txt");
    entry.name = QStringLiteral("a.txt");
    entry.url = url("/ok");
    DownloadToFileOptions options;
    options.findUniqueName = true;
    options.targetPath = folder + QStringLiteral("/a.txt");
    options.batchId = QStringLiteral("u");
    QFuture<void> future = downloadEntryToFile(manager, entry, options);
    ASSERT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 20000));
    // The plain name and number 1 are taken, so the first free candidate is 2, and the files
    // already there keep their content.
    EXPECT_EQ(readFile(folder + QStringLiteral("/a (2).txt")), kBody);
    EXPECT_EQ(readFile(folder + QStringLiteral("/a.txt")), QByteArray("0"));

    // The number goes before the extension, which comes back in lower case.
    EXPECT_EQ(uniqueNameCandidate(folder + QStringLiteral("/Report.PDF"), QStringLiteral("Report.PDF"), 1),
        folder + QStringLiteral("/Report (1).pdf"));
    // A name without an extension still gets the dot after the number. uniqueZipMemberName differs
    // here: it gives "README (1)".
    EXPECT_EQ(uniqueNameCandidate(folder + QStringLiteral("/README"), QStringLiteral("README"), 1),
        folder + QStringLiteral("/README (1)."));
    // A decrypted name may hold a separator; it never leads out of the folder.
    EXPECT_THROW(uniqueNameCandidate(folder + QStringLiteral("/x"), QStringLiteral("../../etc/x"), 1),
        UnsafeLocalNameError);

    const QString full = makeTempDir(QStringLiteral("full"));
    writeFile(full + QStringLiteral("/b.txt"), "0");
    // Together with b.txt this takes 100 names, the plain one and numbers 1 to 99, which is as far
    // as the search goes.
    for (int n = 1; n < 100; ++n)
        writeFile(full + QStringLiteral("/b (%1).txt").arg(n), "n");
    entry.key = QStringLiteral("b.txt");
    entry.name = QStringLiteral("b.txt");
    options.targetPath = full + QStringLiteral("/b.txt");
    // Needed for the catch below, since without it the failure would not come out of the future.
    options.rethrowErrors = true;
    // Counted before the attempt, because running out of names must leave no additional row in the
    // queue.
    const qsizetype rows = manager.activeTransfers().size();
    future = downloadEntryToFile(manager, entry, options);
    ASSERT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 20000));
    try {
        future.waitForFinished();
        FAIL() << "the download should fail";
    } catch (const StorageOperationError &error) {
        // No system reason follows the text, in contrast to the 300 byte name: here every
        // candidate was simply taken.
        EXPECT_EQ(error.message(), QStringLiteral("Failed to open file for write"));
    }
    EXPECT_EQ(manager.activeTransfers().size(), rows);
}
