/*
 * Fetches share listings from a local HTTP server and checks what ends up in the share database. A
 * test sets the replies with serve(), encodes the server's address with shareData() and passes it
 * to fetchShareListingIntoDb; it then compares the table, the error text, the request count or the
 * pauses between tries. One server is shared by the whole binary, so a test that contacts it calls
 * serve() first, which also resets the hit count. Pauses are recorded instead of slept.
 */
#include "storage/share_entries_database.h"
#include "storage/storage_error.h"

#include "storage_test_util.h"
#include "support/serving_thread.h"
#include "support/test_env.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <mutex>

using namespace halvane;
using namespace halvane::test;
using namespace std::chrono_literals;

namespace {

// A listing server on 127.0.0.1 whose replies each test sets; started once for the binary.
class ListingServer
{
public:
    ListingServer()
    {
        // Matches any path, so names such as "/one.json" only label a request. The handler runs on
        // a server thread while tests call serve() and hits(), hence the lock.
        m_server.Get(R"(/.*)", [this](const httplib::Request &request, httplib::Response &response) {
            std::lock_guard lock(m_mutex);
            ++m_hits;
            if (m_statuses.empty()) {
                response.status = 200;
                response.set_content(m_body, "application/json");
                return;
            }
            // Statuses are used up from the front: after { 503, 503 } gives two failures, the
            // third request finds the list empty and gets 200 with the body.
            response.status = m_statuses.front();
            m_statuses.erase(m_statuses.begin());
            if (response.status == 200)
                response.set_content(m_body, "application/json");
            (void)request;
        });
        m_port = m_serving.start(m_server);
    }
    // The server must stop here, in the destructor body, because the handler uses the mutex, the
    // body and the statuses, and those members are destroyed before m_serving.
    ~ListingServer() { m_serving.stop(); }
    // The statuses of the next replies, then 200 with the body.
    void serve(const QByteArray &body, std::vector<int> statuses = {})
    {
        std::lock_guard lock(m_mutex);
        m_body = body.toStdString();
        m_statuses = std::move(statuses);
        m_hits = 0;
    }
    int hits()
    {
        std::lock_guard lock(m_mutex);
        return m_hits;
    }
    QString url(const QString &path) const
    {
        // The path goes in last, so a "%2F" inside it is not taken for the place marker %2.
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }

private:
    httplib::Server m_server;
    test::ServingThread m_serving;
    int m_port = 0;
    std::mutex m_mutex;
    std::string m_body;
    std::vector<int> m_statuses;
    int m_hits = 0;
};

ListingServer *g_server = nullptr;

class ServerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { g_server = new ListingServer; }
    void TearDown() override
    {
        delete g_server;
        g_server = nullptr;
    }
};
// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// environment and deletes it.
const auto *const environment = ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

// Encodes as base64url without padding, so "a" becomes "YQ" and not "YQ==".
QString shareData(const QString &address)
{
    return QString::fromLatin1(
        address.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Lists no folders, so "a" and "a/b" have to be derived from the paths. The third entry carries
// both keys, and its share_id "a/b/e.txt" is the one that must end up as the row's id.
const QByteArray kNestedListing = R"({"files": [
    {"id": "a/b/c.txt", "type": "file", "file_size": 12, "etag": "e1", "updated_at": "2024-05-01T10:00:00.000Z",
     "fullUrl": "https://cdn.example/c", "share_cek": "AAECAw=="},
    {"id": "a/d.txt", "type": "file", "file_size": 5},
    {"id": "ignored-key", "share_id": "a/b/e.txt", "type": "file"},
    {"id": "top.txt", "type": "file"}
]})";

class ShareEntriesTest : public ::testing::Test
{
protected:
    ShareEntriesTest()
    {
        ShareListingRetry retry;
        // Notes the requested pause and returns at once, which lets the tests check the delays
        // without waiting.
        retry.sleep = [this](std::chrono::milliseconds delay) { delays.append(int(delay.count())); };
        database.setRetry(retry);
    }
    QString path() const { return supportDir + "/share-file-entries-5.db"; }
    QString ids() const
    {
        // The inner select sorts first, since group_concat alone promises no order.
        return sqlite(path(), "select group_concat(id, ',') from (select id from shareEntries order by id);");
    }

    QString supportDir = makeTempDir("support");
    ShareEntriesDatabase database { supportDir };
    QList<int> delays;
};

EntryRow row(const QString &id, const QString &parent, const std::optional<QString> &name)
{
    EntryRow entry;
    entry.id = id;
    entry.parentId = parent;
    entry.name = name;
    entry.filePath = id;
    entry.type = "file";
    return entry;
}

} // namespace

TEST_F(ShareEntriesTest, TheTableHasItsColumnsAtVersion1)
{
    database.shareEntriesDatabaseOpen()->opened().waitForFinished();
    EXPECT_EQ(tableColumns(path(), "shareEntries"),
        QStringList({ "id text", "share_cek text", "fullUrl text", "thumbUrl text", "name text",
            "filePath text", "parent_id text", "type text", "etag text", "file_size integer",
            "is_folder tinyint unsigned", "updated_at text" }));
    EXPECT_EQ(userVersion(path()), 1);
}

TEST_F(ShareEntriesTest, AListingFillsTheTableWithEveryAncestorFolderOnce)
{
    g_server->serve(kNestedListing);
    QSignalSpy changed(&database, &ShareEntriesDatabase::changed);
    await(database.fetchShareListingIntoDb(shareData(g_server->url("/listing.json"))));
    EXPECT_EQ(ids(), "a,a/b,a/b/c.txt,a/b/e.txt,a/d.txt,top.txt");
    EXPECT_EQ(sqlite(path(), "select parent_id, name, is_folder, type from shareEntries where id = 'a/b';"),
        "a|b|1|folder");
    // A folder at the top has a NULL parent_id, not an empty one.
    EXPECT_EQ(sqlite(path(), "select parent_id is null, is_folder from shareEntries where id = 'a';"), "1|1");
    EXPECT_EQ(sqlite(path(),
                  "select parent_id, file_size, etag, share_cek, fullUrl, updated_at from shareEntries where "
                  "id = 'a/b/c.txt';"),
        "a/b|12|e1|AAECAw==|https://cdn.example/c|2024-05-01T10:00:00.000Z");
    // The signal may still be on its way when the future finishes, so the test runs the event loop
    // until it arrives. The whole listing counts as one change, not one per row.
    EXPECT_TRUE(QTest::qWaitFor([&] { return changed.count() == 1; }));
    EXPECT_EQ(g_server->hits(), 1);
}

// A new listing replaces the old rows, including folders that were derived for them, instead of
// adding to them.
TEST_F(ShareEntriesTest, FetchingASecondShareLeavesOnlyItsRows)
{
    g_server->serve(kNestedListing);
    await(database.fetchShareListingIntoDb(shareData(g_server->url("/one.json"))));
    g_server->serve(R"({"files": [{"id": "other/x.txt", "type": "file"}]})");
    await(database.fetchShareListingIntoDb(shareData(g_server->url("/two.json"))));
    EXPECT_EQ(ids(), "other,other/x.txt");
}

// A 404 is final: the error reaches the caller with no pause recorded.
TEST_F(ShareEntriesTest, A404FailsWithTheRequestText)
{
    g_server->serve({}, { 404 });
    const QString address = g_server->url("/missing.json");
    EXPECT_EQ(failureOf(database.fetchShareListingIntoDb(shareData(address))),
        "Request to " + address + " failed with status 404: Not Found.");
    EXPECT_TRUE(delays.isEmpty());
}

TEST_F(ShareEntriesTest, The503RepliesAreRetriedWithGrowingPauses)
{
    g_server->serve(kNestedListing, { 503, 503 });
    await(database.fetchShareListingIntoDb(shareData(g_server->url("/busy.json"))));
    // Each pause is 1.5 times the one before: 500, 750, and 1125 ms in the longer run below.
    EXPECT_EQ(delays, QList<int>({ 500, 750 }));
    EXPECT_EQ(g_server->hits(), 3);

    delays.clear();
    // Four failures use up the first try and its three retries. A fifth request would have got
    // 200, so the error also shows that the fetch stops there.
    g_server->serve(kNestedListing, { 503, 503, 503, 503 });
    const QString failure
        = failureOf(database.fetchShareListingIntoDb(shareData(g_server->url("/down.json"))));
    EXPECT_TRUE(failure.contains(" failed with status 503: Service Unavailable.")) << failure.toStdString();
    EXPECT_EQ(delays, QList<int>({ 500, 750, 1125 }));
    EXPECT_EQ(g_server->hits(), 4);
    // Other failures are not retried.
    delays.clear();
    g_server->serve({}, { 500 });
    EXPECT_FALSE(
        failureOf(database.fetchShareListingIntoDb(shareData(g_server->url("/broken.json")))).isEmpty());
    EXPECT_TRUE(delays.isEmpty());
}

// The inputs cover other schemes, text that is no address, broken base64 and bytes that are not
// UTF-8. A hit count of 0 shows that none of them led to a request to the server.
TEST_F(ShareEntriesTest, OnlyHttpAndHttpsAddressesAreFetched)
{
    g_server->serve(kNestedListing);
    for (const QString &data : { shareData("file:///etc/passwd"), shareData("ftp://127.0.0.1/listing.json"),
             shareData("javascript:alert(1)"), shareData("not a url"), QString("%%%not base64%%%"),
             QString::fromLatin1(QByteArray("\xff\xfe\xfd").toBase64(QByteArray::Base64UrlEncoding)) }) {
        EXPECT_FALSE(failureOf(database.fetchShareListingIntoDb(data)).isEmpty()) << data.toStdString();
    }
    EXPECT_EQ(g_server->hits(), 0);
    // The scheme is lower-cased, while the path and query stay as given.
    EXPECT_EQ(QByteArray(ShareEntriesDatabase::listingAddress(shareData("HTTPS://host.example/x?y=1"))),
        "https://host.example/x?y=1");
}

// The bodies hold a repeated id, wrong types for id, file_size and files, text that is not JSON,
// and a byte that is not UTF-8. Each must fail with the earlier rows intact, so a fetch may not
// leave the table cleared when it fails.
TEST_F(ShareEntriesTest, ABadListingKeepsThePreviousShare)
{
    g_server->serve(kNestedListing);
    await(database.fetchShareListingIntoDb(shareData(g_server->url("/good.json"))));
    const QString before = ids();
    for (const QByteArray &body :
        { QByteArray(
              "{\"files\": [{\"id\": \"x\", \"type\": \"file\"}, {\"id\": \"x\", \"type\": \"file\"}]}"),
            QByteArray("{\"files\": [{\"id\": 7}]}"),
            QByteArray("{\"files\": [{\"id\": \"x\", \"file_size\": \"big\"}]}"),
            QByteArray("{\"files\": 3}"), QByteArray("not json"), QByteArray("{\"files\": [\"\xff\"]}") }) {
        g_server->serve(body);
        EXPECT_FALSE(
            failureOf(database.fetchShareListingIntoDb(shareData(g_server->url("/bad.json")))).isEmpty())
            << body.toStdString();
        EXPECT_EQ(ids(), before) << body.toStdString();
    }
}

TEST_F(ShareEntriesTest, ASignedAddressKeepsItsSignatureOutOfTheError)
{
    g_server->serve({}, { 403 });
    // Error texts quote the address, as the 404 test shows, so the credential and signature values
    // in this query have to be left out of the message.
    const QString address
        = g_server->url("/l.json?X-Amz-Credential=AKIDSECRET%2F20240101&X-Amz-Signature=feedface1234");
    const QString failure = failureOf(database.fetchShareListingIntoDb(shareData(address)));
    EXPECT_TRUE(failure.contains("failed with status 403: Forbidden.")) << failure.toStdString();
    EXPECT_FALSE(failure.contains("feedface1234"));
    EXPECT_FALSE(failure.contains("AKIDSECRET"));
}

TEST_F(ShareEntriesTest, NameFiltersKeepEntriesWithoutAName)
{
    await(database.replaceShareEntries(
        { row("d/nameless", "d", std::nullopt), row("d/.hidden", "d", QString(".hidden")),
            row("d/.blank", "d", QString(".blank")), row("d/seen.txt", "d", QString("seen.txt")) }));
    const auto listed = [&](bool hideDotFiles) {
        QStringList out;
        // The loop binds to a member of the temporary page, which keeps the whole page alive until
        // the loop ends.
        for (const EntryRow &entry : await(database.queryShareEntries(1, hideDotFiles,
                                               listingPageQuery("name", "asc", 1, { { "folderId", "d" } })))
                                         .entries)
            out.append(entry.id);
        return out;
    };
    // Hiding dot files drops ".hidden" and ".blank"; otherwise only ".blank" goes. The nameless
    // row comes first because SQLite sorts NULL before other values.
    EXPECT_EQ(listed(true), QStringList({ "d/nameless", "d/seen.txt" }));
    EXPECT_EQ(listed(false), QStringList({ "d/nameless", "d/.hidden", "d/seen.txt" }));
    // The folder "d" came from walking up; it sits at the root.
    const EntryPage root = await(database.queryShareEntries(1, false, listingPageQuery("name", "asc", 1)));
    ASSERT_EQ(root.entries.size(), 1);
    EXPECT_EQ(root.entries[0].id, "d");
    EXPECT_TRUE(root.entries[0].isFolder());
    EXPECT_EQ(root.lastPage, 1);
}

// In SQL, NULL like anything is NULL, so "name not like ?" alone would lose the rows without a
// name. Each filter therefore accepts NULL as well.
TEST(ShareEntriesQuery, NameFiltersOfTheShareTable)
{
    const SqlClause clause = entriesWhereClause(
        listingPageQuery("name", "asc", 1, { { "folderId", "d" } }), true, NameFilterStyle::NamesOptional);
    EXPECT_EQ(clause.text,
        "parent_id = ? and (name not like ? or name is null) and (name not like ? or name is null)");
    EXPECT_EQ(clause.args, QVariantList({ "d", ".%", ".blank" }));
}
