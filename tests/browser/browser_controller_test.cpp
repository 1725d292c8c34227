// BrowserController against s3rver: paging a long folder, overlapping loads behind a holding
// proxy, the error mapping, selection and the clipboard.
#include "browser/browser_controller.h"
#include "browser/entry_clipboard.h"
#include "browser/operations/storage_operations.h"
#include "browser_test_util.h"
#include "s3/replies/s3_errors.h"
#include "support/s3rver_peer.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <httplib.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace halvane;

namespace {

QStringList namesOf(const QList<std::shared_ptr<FileEntry>> &entries)
{
    QStringList names;
    // The trailing slash tells a folder from a file of the same name, so one string comparison
    // checks both name and kind.
    for (const auto &entry : entries)
        names.append(entry->displayName() + (entry->isFolder() ? QStringLiteral("/") : QString()));
    return names;
}

// Builds a folder entry without any listing. The name is the last segment of the key, so "a/b" is
// named "b"; pass the key without a trailing slash, or the name comes out empty.
FileEntryPtr folderEntry(const QString &key)
{
    auto entry = makeFileEntry();
    entry->id = key;
    entry->name = key.section(QLatin1Char('/'), -1);
    entry->type = QStringLiteral("folder");
    return entry;
}

using test::waitFor;
using Browser = test::TestBrowser;

// Forwards to s3rver; listings of the prefix "slow/" wait until released, so a newer load can
// overtake them.
class HoldingProxy
{
public:
    // The order matters: the handler is registered first, the port is bound before the thread
    // starts so port() is known at once, and the constructor returns only when the server runs, so
    // no test request can come too early.
    explicit HoldingProxy(quint16 upstreamPort)
        : m_upstream("127.0.0.1", upstreamPort)
    {
        m_server.Get(R"(/.*)", [this](const httplib::Request &request, httplib::Response &response) {
            // rfind with position 0 is a starts-with test. A listing of "slow/" is held here,
            // while "fast/" and requests without a prefix go straight on.
            if (request.has_param("prefix") && request.get_param_value("prefix").rfind("slow/", 0) == 0) {
                std::unique_lock lock(m_mutex);
                // The count goes up under the lock before the notify, so waitUntilHeld() either
                // sees it already raised or is woken by it.
                ++m_held;
                m_changed.notify_all();
                // Waiting gives up m_mutex, which lets release() take it. m_released is never set
                // back, so a slow listing that arrives after the release passes without stopping.
                m_changed.wait(lock, [this] { return m_released; });
            }
            httplib::Headers headers = request.headers;
            // Host named the proxy, so the client has to set its own for s3rver. The four address
            // entries are put among the headers by the httplib server and were not sent by the
            // browser, so they must not be forwarded.
            headers.erase("Host");
            headers.erase("REMOTE_ADDR");
            headers.erase("REMOTE_PORT");
            headers.erase("LOCAL_ADDR");
            headers.erase("LOCAL_PORT");
            std::string target = request.path;
            std::string query;
            // request.params holds decoded values, so each key and value is encoded again. The
            // first pair is led by "?" and the later ones by "&"; without parameters the query
            // stays empty.
            for (const auto &[key, value] : request.params)
                query += (query.empty() ? "?" : "&") + httplib::detail::encode_query_param(key) + "="
                    + httplib::detail::encode_query_param(value);
            auto reply = m_upstream.Get((target + query).c_str(), headers);
            // An upstream that cannot be reached becomes a 502, so the load under test ends with
            // an error and does not hang.
            if (!reply) {
                response.status = 502;
                return;
            }
            response.status = reply->status;
            // Only the status, the body and the content type travel back; other reply headers are
            // dropped.
            response.set_content(reply->body, reply->get_header_value("Content-Type").c_str());
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    // Releasing comes first: a handler still waiting would keep the server thread from ending, and
    // join() would block forever. This also covers a test that fails before its own release().
    ~HoldingProxy()
    {
        release();
        m_server.stop();
        m_thread.join();
    }
    // Blocks until at least one slow listing has reached the proxy. m_held is never lowered, so
    // later calls return at once.
    void waitUntilHeld()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_held > 0; });
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    int port() const { return m_port; }

private:
    httplib::Server m_server;
    httplib::Client m_upstream;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_held = 0;
    bool m_released = false;
};

} // namespace

// Pages through a folder larger than two listing pages and checks that the merged result is sorted
// as a whole, not page by page.
TEST(BrowserController, LongFolderKeepsEveryPageInNameOrder)
{
    auto &peer = test::S3rverPeer::shared();
    const QString bucket = peer.createUniqueBucket(QStringLiteral("long"));
    QStringList keys;
    // With the three keys below this makes 2503 keys under "big/", which needs three pages of up
    // to 1000.
    for (int i = 0; i < 2500; ++i)
        keys.append(QStringLiteral("big/F%1.txt").arg(i));
    keys << QStringLiteral("big/sub/.blank") << QStringLiteral("big/.blank") << QStringLiteral("big/.dot.txt");
    test::putObjects(peer.access(), bucket, keys);

    Browser browser(test::peerProfile(peer.access(), bucket));
    auto page = std::make_shared<FolderPageSource>(folderEntry(QStringLiteral("big")));
    waitFor(browser.controller.startBrowsing(page));
    ASSERT_FALSE(browser.controller.lastError()) << browser.controller.lastError()->shownText().toStdString();
    // The folder and what the first 1000 keys show.
    const qsizetype firstPage = page->visibleEntries.size();
    EXPECT_GT(firstPage, 990);
    EXPECT_LE(firstPage, 1001);
    int pages = 1;
    // hasNext is optional; an unset value counts as no further page and ends the loop.
    while (browser.controller.cursor().hasNext.value_or(false)) {
        waitFor(browser.controller.loadNextPage(page));
        ++pages;
    }
    EXPECT_EQ(pages, 3);
    // The 2500 files plus the folder "sub". "big/.blank" and "big/.dot.txt" do not show, as
    // TestBrowser hides dot files by default, and "big/sub/.blank" appears only as its folder.
    ASSERT_EQ(page->visibleEntries.size(), 2501);
    EXPECT_EQ(page->visibleEntries.first()->displayName(), QStringLiteral("sub"));
    // Lower-case names with numbers by value: F0, F1, F2, ... F10 after F9.
    EXPECT_EQ(page->visibleEntries.at(1)->displayName(), QStringLiteral("F0.txt"));
    // The folder takes index 0, so file Fn sits at n + 1: F10 at 11 and F2499 at 2500. Plain text
    // order would put F10 right after F1, at index 3.
    EXPECT_EQ(page->visibleEntries.at(11)->displayName(), QStringLiteral("F10.txt"));
    EXPECT_EQ(page->visibleEntries.last()->displayName(), QStringLiteral("F2499.txt"));
    EXPECT_FALSE(browser.controller.isLoading());
    EXPECT_EQ(browser.controller.keyNames().value(QStringLiteral("big/F7.txt")), QStringLiteral("F7.txt"));

    // A next page with nothing left does nothing; a fresh start empties the folder first.
    waitFor(browser.controller.loadNextPage(page));
    EXPECT_EQ(page->visibleEntries.size(), 2501);
    // Had the restart appended to the 2501 entries already there, the size would grow; it must
    // fall back to that of the first page.
    waitFor(browser.controller.startBrowsing(page));
    EXPECT_EQ(page->visibleEntries.size(), firstPage);
}

// Starts a slow load, overtakes it with a fast one, then lets the slow one finish. Its late reply
// must leave no trace in the controller.
TEST(BrowserController, AnOlderLoadThatEndsLastNeverShows)
{
    auto &peer = test::S3rverPeer::shared();
    const QString bucket = peer.createUniqueBucket(QStringLiteral("overlap"));
    test::putObjects(peer.access(), bucket, { QStringLiteral("slow/old.txt"), QStringLiteral("fast/new.txt") });
    HoldingProxy proxy(peer.port());
    test::S3Access access = peer.access();
    // Only the browser goes through the proxy; the objects above were put directly on the peer.
    access.endpoint = QStringLiteral("http://127.0.0.1:%1").arg(proxy.port());

    Browser browser(test::peerProfile(access, bucket));
    auto slow = std::make_shared<FolderPageSource>(folderEntry(QStringLiteral("slow")));
    auto fast = std::make_shared<FolderPageSource>(folderEntry(QStringLiteral("fast")));
    QFuture<void> first = browser.controller.startBrowsing(slow);
    // Without this wait the second load could start before the first request was on its way, and
    // the overlap would depend on timing.
    proxy.waitUntilHeld();
    QFuture<void> second = browser.controller.startBrowsing(fast);
    waitFor(second);
    // The first future is still open here, yet loading is already over: the state follows the
    // newest load only.
    EXPECT_FALSE(browser.controller.isLoading());
    EXPECT_EQ(namesOf(fast->visibleEntries), QStringList { QStringLiteral("new.txt") });
    proxy.release();
    waitFor(first);
    EXPECT_FALSE(browser.controller.isLoading());
    EXPECT_FALSE(browser.controller.lastError());
    // The late result is dropped completely: no entries on its page, no error, and no "slow"
    // folder in the cache that a later visit could pick up.
    EXPECT_TRUE(slow->visibleEntries.isEmpty());
    EXPECT_FALSE(browser.controller.folderCache().containsFolder(QStringLiteral("slow")));
}

// Uses two controllers: one lists a real bucket to get an entry, the other points at a bucket that
// does not exist and must keep that entry when its load fails.
TEST(BrowserController, AFailedLoadKeepsEntriesAndBlocksPaging)
{
    auto &peer = test::S3rverPeer::shared();
    const QString bucket = peer.createUniqueBucket(QStringLiteral("fail"));
    test::putObjects(peer.access(), bucket, { QStringLiteral("a.txt") });
    StorageProfile profile = test::peerProfile(peer.access(), bucket);
    Browser browser(profile);
    auto root = std::make_shared<RootPageSource>();
    waitFor(browser.controller.startBrowsing(root));
    ASSERT_EQ(namesOf(root->visibleEntries), QStringList { QStringLiteral("a.txt") });

    Browser broken(test::peerProfile(peer.access(), QStringLiteral("no-such-bucket-here")));
    auto other = std::make_shared<RootPageSource>();
    // The page needs content before the failing load, otherwise keeping the entries could not be
    // told from never having had any.
    other->visibleEntries = root->visibleEntries;
    waitFor(broken.controller.startBrowsing(other));
    ASSERT_TRUE(broken.controller.lastError());
    // The service's own message, not a worker's wrapper.
    EXPECT_EQ(broken.controller.lastError()->shownText(), QStringLiteral("The specified bucket does not exist"));
    EXPECT_FALSE(broken.controller.isLoading());
    EXPECT_EQ(other->visibleEntries.size(), 1);
    // Sets the position to page 1 by hand. As the last load failed, loadNextPage() must finish
    // without moving on, so currentPage is still 1 afterwards.
    broken.controller.setCursor({ 1, 3, std::nullopt, std::nullopt, std::nullopt });
    waitFor(broken.controller.loadNextPage(other));
    EXPECT_EQ(broken.controller.cursor().currentPage, 1);
}

// A table of failures and the text and flags they must map to. Nothing goes over the network,
// because mapLoadError() takes the exception itself.
TEST(BrowserController, LoadErrorsAreMappedAsThePagesExpect)
{
    const auto s3Error = [](const char *message) {
        return std::make_exception_ptr(S3ResponseError(QString::fromLatin1(message), std::nullopt, S3Response {}));
    };
    StorageProfile plain(QStringLiteral("b"), QStringLiteral("k"), QStringLiteral("s"), QStringLiteral("e"));
    // Differs from plain only in managedUserId, so a different message for the same failure can
    // come from nothing else.
    StorageProfile hosted = plain;
    hosted.managedUserId = QStringLiteral("user");
    const char *signature = "The request signature we calculated does not match the signature you provided. "
                            "Check your key and signing method.";
    struct Case
    {
        std::exception_ptr failure;
        StorageProfile profile;
        bool shareId;
        QString message;
        bool network;
        bool mfa;
    };
    // Several rows repeat a failure with one input changed. "Forbidden" becomes the share link
    // text only with shareId true, and the signature error becomes the session text only for the
    // hosted profile. The MFA row keeps its message and just raises the flag, and the last row
    // loses its leading "Exception: ".
    const Case cases[] = {
        { s3Error("Forbidden"), plain, true, QStringLiteral("Either share link has expired or was removed by the user."),
            false, false },
        { s3Error("Forbidden"), plain, false, QStringLiteral("Forbidden"), false, false },
        { s3Error(signature), hosted, false,
            QStringLiteral("We're sorry, but there was an internal session error.\nPlease logout and login again.\nIf "
                           "this happens to you again please contact support."),
            false, false },
        { s3Error(signature), plain, false, QString::fromLatin1(signature), false, false },
        { s3Error("The specified session requires MFA login"), hosted, false,
            QStringLiteral("The specified session requires MFA login"), false, true },
        { std::make_exception_ptr(HttpError(HttpError::Kind::Network, QStringLiteral("Connection refused"))), plain,
            false, QStringLiteral("Connection refused"), true, false },
        { std::make_exception_ptr(std::runtime_error("Exception: broken")), plain, false, QStringLiteral("broken"),
            false, false },
    };
    for (const Case &c : cases) {
        // Starts at false for each row, so a flag raised by the MFA row cannot leak into the next.
        bool mfa = false;
        const DisplayError error = BrowserController::mapLoadError(c.failure, c.profile, c.shareId, &mfa);
        EXPECT_EQ(error.message(), c.message);
        EXPECT_EQ(error.isNetworkError(), c.network) << c.message.toStdString();
        EXPECT_EQ(mfa, c.mfa) << c.message.toStdString();
    }
}

// Runs on entries held in memory and starts no load. The steps share one controller and one
// clipboard, so each expectation depends on the calls before it.
TEST(BrowserController, SelectionAndClipboard)
{
    StorageProfile profile(QStringLiteral("b"), QStringLiteral("k"), QStringLiteral("s"), QStringLiteral("e"));
    Browser browser(profile);
    EntryClipboard clipboard(&browser.controller);
    QSignalSpy clipboardChanges(&clipboard, &EntryClipboard::changed);
    auto a = folderEntry(QStringLiteral("a"));
    auto b = folderEntry(QStringLiteral("b"));

    browser.controller.toggleEntrySelection(*a);
    browser.controller.toggleEntrySelection(*b);
    EXPECT_EQ(browser.controller.selectedKeys(), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    // Taking "a" out leaves "b" selected, so selection mode stays on; it ends when the last key
    // goes.
    browser.controller.toggleEntrySelection(*a);
    EXPECT_TRUE(browser.controller.selectionMode());
    browser.controller.toggleEntrySelection(*b);
    EXPECT_FALSE(browser.controller.selectionMode());

    // Nothing has been added yet, so resuming must not make the clipboard active.
    clipboard.resumeWithLocalItems();
    EXPECT_FALSE(clipboard.active());
    clipboard.startClipboard({ a, b });
    // A second start replaces the entries and does not add to them: { a, b } followed by { b }
    // leaves only b.
    clipboard.startClipboard({ b });
    EXPECT_EQ(clipboard.entries(), FileEntryList { b });
    EXPECT_TRUE(clipboard.active());

    clipboard.clearClipboardAndSelection();
    browser.controller.toggleEntrySelection(*a);
    clipboard.clearClipboardAndSelection(); // idle already: the selection still goes
    EXPECT_FALSE(browser.controller.selectionMode());
    EXPECT_FALSE(clipboard.active());

    QTemporaryDir dir;
    // A path that does not exist is refused and leaves the clipboard idle. An existing directory
    // is accepted below, makes it active, and is listed as one item of kind OTHER.
    EXPECT_FALSE(clipboard.addCommandLinePath(dir.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(clipboard.active());
    EXPECT_TRUE(clipboard.addCommandLinePath(dir.path()));
    EXPECT_TRUE(clipboard.active());
    ASSERT_EQ(clipboard.localItems().size(), 1);
    EXPECT_EQ(clipboard.localItems().first().kind, SharedItemKind::OTHER);
    clipboard.clearClipboardAndSelection();
    // Clearing also dropped the local items, so this resume finds nothing to bring back.
    clipboard.resumeWithLocalItems();
    EXPECT_FALSE(clipboard.active());
    // A lower bound, since the test does not fix how often a single call may emit the signal.
    EXPECT_GE(clipboardChanges.count(), 6);
}
