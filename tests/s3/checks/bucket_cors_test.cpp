// The bucket CORS rule: its fixed text, merging into the rules a bucket already has (s3rver keeps
// CORS configurations), and the set-up through the CORS proxy from the connect hint.
#include "core/util/await_future.h"
#include "s3/checks/bucket_cors.h"
#include "s3/peer_client.h"
#include "s3/replies/s3_errors.h"
#include "s3/replies/s3_object_records.h"
#include "s3/replies/s3_xml.h"
#include "support/fault_proxy.h"
#include "support/s3rver_peer.h"
#include "support/serving_thread.h"
#include "support/test_env.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace halvane;
using namespace std::chrono_literals;
using halvane::test::FaultProxy;

namespace {

QStringList ruleIds(const QByteArray &xml)
{
    // A rule without an ID is listed as "?", so the list still has one entry for each rule and the
    // order can be checked.
    QStringList ids;
    for (const XmlElement &rule : parseXml(xml).children)
        ids << rule.childText(u"ID").value_or(QStringLiteral("?"));
    return ids;
}

// The client talks to the S3 peer through a fault proxy, which lets a test inspect the requests
// that were sent and make a chosen one fail. Peer and proxy last for the whole suite; the bucket,
// the request log and the planned faults are new for each test. The proxy is deleted at the end,
// but the peer is shared with others and is left alone.
class BucketCors : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        peer = &test::S3rverPeer::shared();
        proxy = new FaultProxy(*peer);
    }
    static void TearDownTestSuite() { delete proxy; }
    void SetUp() override
    {
        // A fault that an earlier test planned but did not use would otherwise hit this test's
        // requests, and old requests would spoil the counts.
        proxy->clearFaults();
        proxy->clearRequests();
        bucket = peer->createUniqueBucket(QStringLiteral("cors"));
    }
    S3Client client() const { return test::clientFor(proxy->access()); }

    static inline test::S3rverPeer *peer = nullptr;
    static inline FaultProxy *proxy = nullptr;
    QString bucket;
};

} // namespace

TEST(CorsRule, IsOneFixedText)
{
    // The indentation at the start and the four spaces after the last line are part of the text.
    // The upload's checksum is compared with that of this text, so changing one space changes what
    // is sent.
    EXPECT_EQ(corsRuleXml(QStringLiteral("https://web.example")),
        QByteArray("    <CORSConfiguration xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">\n"
                   "    <CORSRule>\n"
                   "        <ID>Halvane</ID>\n"
                   "        <AllowedOrigin>https://web.example</AllowedOrigin>\n"
                   "        <AllowedMethod>GET</AllowedMethod>\n"
                   "        <AllowedMethod>HEAD</AllowedMethod>\n"
                   "        <AllowedMethod>POST</AllowedMethod>\n"
                   "        <AllowedMethod>PUT</AllowedMethod>\n"
                   "        <AllowedMethod>DELETE</AllowedMethod>\n"
                   "        <MaxAgeSeconds>3600</MaxAgeSeconds>\n"
                   "        <ExposeHeader>etag</ExposeHeader>\n"
                   "        <ExposeHeader>x-amz-version-id</ExposeHeader>\n"
                   "        <ExposeHeader>x-amz-meta-mtime</ExposeHeader>\n"
                   "        <AllowedHeader>*</AllowedHeader>\n"
                   "    </CORSRule>\n"
                   "</CORSConfiguration>\n"
                   "    "));
}

TEST_F(BucketCors, ABucketWithoutRulesGetsExactlyTheFixedText)
{
    setUpBucketCors(client(), bucket);
    EXPECT_EQ(ruleIds(client().getBucketCors(bucket)), QStringList { QStringLiteral("Halvane") });
    const auto puts = proxy->requests();
    // The reading request has the same "cors" query, so the method has to be checked too.
    const auto put = std::find_if(puts.begin(), puts.end(),
        [](const FaultProxy::Request &r) { return r.method == "PUT" && r.query() == "cors"; });
    ASSERT_NE(put, puts.end());
    // The checksum stands in for the body: it matches only if the fixed text was sent as it is,
    // not parsed and written out again.
    EXPECT_EQ(put->header("Content-MD5"), s3ContentMd5(corsRuleXml()));
}

TEST_F(BucketCors, OurRuleJoinsTheBucketsOwnRulesOnce)
{
    client().putBucketCors(bucket,
        "<CORSConfiguration xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"><CORSRule><ID>theirs</ID>"
        "<AllowedOrigin>https://other.example</AllowedOrigin><AllowedMethod>GET</AllowedMethod>"
        "<AllowedHeader>x-custom</AllowedHeader></CORSRule></CORSConfiguration>");
    // Run twice on purpose: the second run finds the rule already there and must not add another.
    setUpBucketCors(client(), bucket);
    setUpBucketCors(client(), bucket);

    const QByteArray stored = client().getBucketCors(bucket);
    // The bucket's own rule keeps its place in front, and ours goes behind it.
    EXPECT_EQ(ruleIds(stored), QStringList({ QStringLiteral("theirs"), QStringLiteral("Halvane") }));
    const XmlElement theirs = parseXml(stored).children.first();
    EXPECT_EQ(theirs.childText(u"AllowedOrigin"), QStringLiteral("https://other.example"));
    // "x-custom" appears nowhere in our rule, so it can only have come through the merge from
    // theirs.
    EXPECT_EQ(theirs.childText(u"AllowedHeader"), QStringLiteral("x-custom"));
}

TEST_F(BucketCors, RulesThatCannotBeReadAreNotOverwritten)
{
    // A 403 says nothing about which rules exist, unlike the answer that there are none. Since a
    // PUT replaces the whole configuration, going on as if the bucket were empty would wipe out
    // rules that could not be read. The count of zero below shows that no PUT was tried.
    proxy->failNext(FaultProxy::match("GET", "/" + bucket.toUtf8(), "cors"), 1, 403);
    EXPECT_THROW(setUpBucketCors(client(), bucket), S3ResponseError);
    EXPECT_EQ(proxy->count("PUT", "/" + bucket.toUtf8(), "cors"), 0);
}

namespace {

// The maker's CORS proxy as far as the set-up uses it: it answers for the bucket it is given. The
// target URL goes in the path here, since cpp-httplib refuses a second "?" in a query.
class CorsProxyStandIn
{
public:
    // The status of the PUT answer is chosen by the test: 200 for a provider that accepts the
    // rule, 501 for one that does not support it.
    explicit CorsProxyStandIn(int putStatus)
    {
        m_server.set_keep_alive_max_count(1);
        m_server.Get(R"(/api/corsproxy/(.*))", [this](const httplib::Request &req, httplib::Response &res) {
            record(req);
            // This is how S3 says that a bucket has no rules yet. The set-up takes it as an empty
            // start and goes on to the PUT.
            res.status = 404;
            res.set_content("<Error><Code>NoSuchCORSConfiguration</Code><Message>none</Message></Error>",
                "application/xml");
        });
        m_server.Put(
            R"(/api/corsproxy/(.*))", [this, putStatus](const httplib::Request &req, httplib::Response &res) {
                record(req);
                res.status = putStatus;
                if (putStatus >= 400)
                    res.set_content(
                        "<Error><Code>NotImplemented</Code><Message>no</Message></Error>", "application/xml");
            });
        // The server starts only once both handlers are registered, so no request can arrive
        // before there is an answer for it.
        m_port = m_serving.start(m_server);
    }
    // The handlers use the mutex and the target list, which are declared after the serving thread
    // and so are destroyed before it. Stopping here ends the requests while those members still
    // exist.
    ~CorsProxyStandIn() { m_serving.stop(); }
    QString prefix() const { return QStringLiteral("http://127.0.0.1:%1/api/corsproxy/").arg(m_port); }
    // The list is filled on the server's threads and read by the test, so it is copied under the
    // lock.
    QStringList targets() const
    {
        std::lock_guard lock(m_mutex);
        return m_targets;
    }

private:
    void record(const httplib::Request &req)
    {
        std::lock_guard lock(m_mutex);
        m_targets << QString::fromStdString(
            req.method + " " + req.target.substr(std::string("/api/corsproxy/").size()));
    }

    httplib::Server m_server;
    int m_port = 0;
    test::ServingThread m_serving;
    mutable std::mutex m_mutex;
    QStringList m_targets;
};

StorageProfile profileFor(const QString &bucket)
{
    StorageProfile p(
        bucket, QStringLiteral("key"), QStringLiteral("secret"), QStringLiteral("http://127.0.0.1:9"));
    p.host = QStringLiteral("127.0.0.1");
    p.port = 9;
    p.useSSL = false;
    p.region = QStringLiteral("us-east-1");
    return p;
}

struct Bars
{
    QStringList texts;
    QStringList overlay;
    // The callbacks point back to this object, so it has to outlive the set-up. The tests wait for
    // the future before the object goes out of scope.
    ConnectionCheckUi ui()
    {
        ConnectionCheckUi u;
        u.showMessageBar = [this](const QString &text, std::chrono::milliseconds, const QString &, auto) {
            texts << text;
        };
        u.showLoadingOverlay = [this](const QString &text) { overlay << text; };
        // Hiding is written to the same list as the overlay texts, so the order of showing and
        // hiding can be checked.
        u.hideLoadingOverlay = [this] { overlay << QStringLiteral("hidden"); };
        return u;
    }
};

} // namespace

TEST(CorsFromConnectHint, GoesThroughTheProxyAndReportsTheOutcome)
{
    EXPECT_EQ(corsProxyPrefix(QStringLiteral("https://proxy.example")),
        QStringLiteral("https://proxy.example/api/corsproxy?apiurl="));
    {
        CorsProxyStandIn standIn(200);
        Bars bars;
        awaitFuture(
            setUpCorsFromConnectHint(profileFor(QStringLiteral("web-bucket")), bars.ui(), standIn.prefix()));
        // Reading comes first and writing second, and both name the real bucket URL behind the
        // proxy prefix.
        EXPECT_EQ(standIn.targets(),
            QStringList({ QStringLiteral("GET http://127.0.0.1:9/web-bucket?cors"),
                QStringLiteral("PUT http://127.0.0.1:9/web-bucket?cors") }));
        EXPECT_EQ(bars.texts,
            QStringList { QStringLiteral("CORS set up successfully. Please click Connect button.") });
        EXPECT_EQ(bars.overlay, QStringList({ QStringLiteral("Setting up CORS"), QStringLiteral("hidden") }));
    }
    {
        CorsProxyStandIn refusing(501);
        Bars bars;
        // The refusal is an S3 answer, so it becomes a message for the user and the future ends
        // without an exception.
        awaitFuture(
            setUpCorsFromConnectHint(profileFor(QStringLiteral("web-bucket")), bars.ui(), refusing.prefix()));
        EXPECT_EQ(bars.texts,
            QStringList {
                QStringLiteral("Setting CORS failed. If your provider doesn't support PutBucketCors, you "
                               "might need to set it manually in the bucket admin panel.") });
        EXPECT_EQ(bars.overlay.last(), QStringLiteral("hidden"));
    }
    {
        // A proxy out of reach is not an S3 answer: the failure goes on, the overlay still goes.
        Bars bars;
        // A free port has no listener, so the connection itself fails and there is no S3 answer to
        // interpret.
        const QString unreachable
            = QStringLiteral("http://127.0.0.1:%1/api/corsproxy?apiurl=").arg(test::freePort());
        EXPECT_THROW(awaitFuture(setUpCorsFromConnectHint(
                         profileFor(QStringLiteral("web-bucket")), bars.ui(), unreachable)),
            HttpError);
        // No message is shown here, since the error is left to the caller.
        EXPECT_TRUE(bars.texts.isEmpty());
        EXPECT_EQ(bars.overlay.last(), QStringLiteral("hidden"));
    }
}

TEST(BucketCorsMerge, ADeeplyNestedExistingConfigurationIsRefusedNotWritten)
{
    // The 100,000 open tags nest one inside the other. A parser that called itself once per level
    // could run out of stack and end the program, so the text has to be refused with an ordinary
    // parse error, before there is a merged text to write.
    QByteArray deep = "<CORSConfiguration><CORSRule>";
    for (int i = 0; i < 100000; ++i)
        deep += "<ID>";
    EXPECT_THROW(mergeCorsConfiguration(deep, QStringLiteral("https://app.example")), S3XmlParseError);
}
