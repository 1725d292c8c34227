// Behaviour against a scripted local endpoint: time limits that abort, stalled bodies, batch
// deletes that report per-key failures, status rules and the region lookup.
#include "s3/requests/s3_client.h"
#include "s3/replies/s3_errors.h"
#include "s3/replies/s3_xml.h"
#include "support/release_gate.h"
#include "support/serving_thread.h"

#include <QRegularExpression>

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using namespace halvane;
using namespace std::chrono_literals;

namespace {

// Runs a local HTTP server whose replies each test scripts, points real S3Clients at it, and
// checks what they sent, what they threw and how long they took. Handlers run on the server's
// threads, so what they record is atomic, locked, or read only after the client call has returned.
// A handler can park itself with hold() to play a silent server. The destructor must release
// parked handlers before it stops the server, or the stop could wait out their full time.
class ScriptedEndpoint
{
public:
    ScriptedEndpoint()
    {
        // One request per connection, so that stopping never waits on an idle keep-alive.
        m_server.set_keep_alive_max_count(1);
        m_port = m_serving.start(m_server);
    }
    ~ScriptedEndpoint()
    {
        release();
        m_serving.stop();
    }
    httplib::Server &server() { return m_server; }
    // The default stall limit is far longer than any time bound in these tests, so it cannot be
    // what ends a request unless a test shortens it.
    S3Client client(std::chrono::seconds stall = 60s) const
    {
        S3ConnectionSettings settings;
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = m_port;
        settings.useSsl = false;
        settings.accessKey = QStringLiteral("key");
        settings.secretKey = QStringLiteral("secret");
        // With a region set, the client sends no location request first. Tests of the lookup reset
        // this field.
        settings.region = QStringLiteral("us-east-1");
        settings.stallTimeout = stall;
        return S3Client(settings);
    }
    // Blocks a handler until the test ends or the time is up.
    void hold(std::chrono::milliseconds upTo) { m_gate.hold(upTo); }
    void release() { m_gate.release(); }

private:
    httplib::Server m_server;
    int m_port = 0;
    // Declared after the server, and so destroyed before it.
    test::ServingThread m_serving;
    test::ReleaseGate m_gate;
};

// The steady clock is used because a change of the system time must not affect the limits checked.
double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int countObjects(const std::string &body)
{
    // The closing tag has a slash and does not match, so each object counts once.
    return int(QString::fromStdString(body).count(QStringLiteral("<Object>")));
}

} // namespace

TEST(TimeLimits, AReplyThatNeverComesIsAbortedAtTheLimit)
{
    ScriptedEndpoint endpoint;
    endpoint.server().Get("/bkt", [&](const httplib::Request &, httplib::Response &res) {
        // Far longer than both the limit of one second and the bound checked below, so the test
        // can pass only if the client gives up by itself.
        endpoint.hold(15s);
        res.set_content(
            "<ListBucketResult><IsTruncated>false</IsTruncated></ListBucketResult>", "application/xml");
    });
    S3Client client = endpoint.client();
    S3RequestTarget target;
    target.bucket = QStringLiteral("bkt");
    S3SendOptions options;
    options.timeout = 1s;
    const auto start = std::chrono::steady_clock::now();
    try {
        client.requester().sendS3Request(target, options);
        FAIL() << "no time-out";
    } catch (const HttpError &error) {
        EXPECT_EQ(error.kind(), HttpError::Kind::Timeout);
        // The request was signed, and its X-Amz fields must not leak into the error text.
        EXPECT_FALSE(error.message().contains(QStringLiteral("X-Amz")));
    }
    EXPECT_LT(secondsSince(start), 4.0);
}

TEST(TimeLimits, AStalledBodyFailsWithoutAnOverallLimit)
{
    ScriptedEndpoint endpoint;
    std::atomic_bool clientGone = false;
    endpoint.server().Get("/bkt/big", [&](const httplib::Request &, httplib::Response &res) {
        // Promises 1,000,000 bytes but delivers 100, so the client can tell that the body is
        // incomplete.
        res.set_content_provider(
            1000000, "application/octet-stream", [&](size_t offset, size_t, httplib::DataSink &sink) {
                if (offset == 0) {
                    sink.write(std::string(100, 'x').data(), 100);
                    return true;
                }
                // The second call sends nothing and waits in 50 ms slices, up to 200 of them or
                // about 10 seconds. It looks at the connection between slices, so it ends soon
                // after the client hangs up.
                for (int i = 0; i < 200 && sink.is_writable(); ++i)
                    endpoint.hold(50ms);
                clientGone = !sink.is_writable();
                return false;
            });
    });
    // Only the stall limit is short here; no overall time-out is given for the request.
    S3Client client = endpoint.client(1s);
    qint64 received = 0;
    const auto start = std::chrono::steady_clock::now();
    try {
        client.getObjectRange(
            QStringLiteral("bkt"), QStringLiteral("big"), std::nullopt, 0, [&](const char *, qsizetype n) {
                received += n;
                return true;
            });
        FAIL() << "a stalled body was taken as complete";
    } catch (const HttpError &error) {
        EXPECT_EQ(error.kind(), HttpError::Kind::Timeout) << error.message().toStdString();
    }
    // The bytes that arrived before the stall have already gone to the callback, so a caller must
    // throw away partial data when the call fails.
    EXPECT_EQ(received, 100);
    // libcurl judges the speed over its last few seconds, so a stall shows a few seconds late.
    EXPECT_LT(secondsSince(start), 12.0);
}

TEST(TimeLimits, CancellationStopsAWaitingRequest)
{
    ScriptedEndpoint endpoint;
    endpoint.server().Get("/bkt", [&](const httplib::Request &, httplib::Response &) { endpoint.hold(15s); });
    S3Client client = endpoint.client();
    CancelToken cancel;
    // The thread cancels its own copy of the token, so copies have to share one state for the call
    // below to notice.
    std::thread canceller([cancel] {
        std::this_thread::sleep_for(300ms);
        cancel.cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    try {
        client.listObjectsV2(QStringLiteral("bkt"), QString(), std::nullopt, QStringLiteral("/"), cancel);
        // FAIL() would return from the test before the join, and destroying a thread that is still
        // joinable ends the program. ADD_FAILURE() records the failure and carries on.
        ADD_FAILURE() << "not cancelled";
    } catch (const HttpError &error) {
        EXPECT_EQ(error.kind(), HttpError::Kind::Cancelled);
    }
    canceller.join();
    EXPECT_LT(secondsSince(start), 4.0);
}

// Answers batch deletes from a script and records what arrived. Request number i takes its status
// from m_status[i] and its count of failed keys from m_errorsPerRequest[i]; past the end of either
// list it gets 200 and no failures. Tests therefore fill in only the entries they need, and do so
// before the call.
class BatchDelete : public testing::Test
{
protected:
    void SetUp() override
    {
        m_endpoint.server().Post("/bkt", [this](const httplib::Request &req, httplib::Response &res) {
            // The handler runs on a server thread and writes vectors that the fixture shares.
            std::lock_guard lock(m_mutex);
            m_bodies.push_back(req.body);
            m_md5.push_back(req.get_header_value("Content-MD5"));
            m_queries.push_back(req.target);
            // Taken after the push, so the first request has index 0. Clearing m_bodies restarts
            // the count.
            const size_t index = m_bodies.size() - 1;
            // An error status answers for the whole request, so the per-key script is not
            // consulted.
            if (index < m_status.size() && m_status[index] != 200) {
                res.status = m_status[index];
                res.set_content("<Error><Code>InternalError</Code><Message>We encountered an internal "
                                "error</Message></Error>",
                    "application/xml");
                return;
            }
            std::string errors;
            const int count = index < m_errorsPerRequest.size() ? m_errorsPerRequest[index] : 0;
            for (int i = 0; i < count; ++i)
                errors += "<Error><Key>k" + std::to_string(i)
                    + "</Key><Code>AccessDenied</Code><Message>Access Denied</Message></Error>";
            res.set_content("<DeleteResult>" + errors + "</DeleteResult>", "application/xml");
        });
    }

    static QList<ObjectVersionRef> versions(int n)
    {
        // Keys and versions share their number, from 0 to n - 1, so a test can name the exact
        // entry it expects in a batch.
        QList<ObjectVersionRef> refs;
        for (int i = 0; i < n; ++i)
            refs.append({ QStringLiteral("key-%1").arg(i), QStringLiteral("v%1").arg(i) });
        return refs;
    }

    ScriptedEndpoint m_endpoint;
    std::mutex m_mutex;
    std::vector<std::string> m_bodies;
    std::vector<std::string> m_md5;
    std::vector<std::string> m_queries;
    std::vector<int> m_errorsPerRequest;
    std::vector<int> m_status;
};

TEST_F(BatchDelete, GoesInBatchesOf1000InOrderWithContentMd5)
{
    m_endpoint.client().deleteObjectVersions(QStringLiteral("bkt"), versions(2001));
    // 2001 references make batches of 1000, 1000 and 1. The last must hold number 2000, which
    // shows that the order is kept across the splits.
    ASSERT_EQ(m_bodies.size(), 3u);
    EXPECT_EQ(countObjects(m_bodies[0]), 1000);
    EXPECT_EQ(countObjects(m_bodies[1]), 1000);
    EXPECT_EQ(countObjects(m_bodies[2]), 1);
    EXPECT_NE(m_bodies[2].find("<Key>key-2000</Key><VersionId>v2000</VersionId>"), std::string::npos);
    EXPECT_NE(m_bodies[0].find("<Quiet>true</Quiet></Delete>"), std::string::npos);
    EXPECT_EQ(m_queries[0], "/bkt?delete");
    // The checksum has to match the bytes that were sent, so it is worked out again from each
    // recorded body.
    for (size_t i = 0; i < m_bodies.size(); ++i)
        EXPECT_EQ(QByteArray::fromStdString(m_md5[i]), s3ContentMd5(QByteArray::fromStdString(m_bodies[i])));
}

TEST_F(BatchDelete, PerKeyErrorsFailTheCall)
{
    // Only the third batch reports a failure. A single failed version gives the general text
    // without any numbers.
    m_errorsPerRequest = { 0, 0, 1 };
    try {
        m_endpoint.client().deleteObjectVersions(QStringLiteral("bkt"), versions(2001));
        FAIL();
    } catch (const StorageOperationError &error) {
        EXPECT_EQ(error.message(),
            QStringLiteral("Deleting object version has failed. Check logs for more details."));
    }
    // Restarts the request index, so that the next script applies from its first entry.
    m_bodies.clear();
    // One failure in the first batch and one in the third are added up over the whole call, giving
    // 2 out of 2001. The first one must not keep the later batches from being sent.
    m_errorsPerRequest = { 1, 0, 1 };
    try {
        m_endpoint.client().deleteObjectVersions(QStringLiteral("bkt"), versions(2001));
        FAIL();
    } catch (const StorageOperationError &error) {
        EXPECT_EQ(error.message(),
            QStringLiteral(
                "Deleting 2 out of 2001 object versions has failed. Check logs for more details."));
    }
    EXPECT_EQ(m_bodies.size(), 3u) << "the remaining batches are still sent";
}

TEST_F(BatchDelete, PlainKeyDeletesReportFailuresToo)
{
    // The reply is still a 200, so these two failures show only in its body.
    m_errorsPerRequest = { 2 };
    try {
        m_endpoint.client().deleteObjects(
            QStringLiteral("bkt"), { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") });
        FAIL() << "per-key errors were reported as success";
    } catch (const StorageOperationError &error) {
        EXPECT_EQ(error.message(),
            QStringLiteral("Deleting 2 out of 3 objects has failed. Check logs for more details."));
    }
}

TEST_F(BatchDelete, AnErrorStatusFailsAndStopsAtOnce)
{
    // 2500 keys need three batches. The second gets a 500, which ends the call, so the third is
    // never sent and two bodies are recorded. Failures of single keys, in contrast, let the
    // remaining batches go out.
    m_status = { 200, 500 };
    try {
        m_endpoint.client().deleteObjects(QStringLiteral("bkt"), QStringList(2500, QStringLiteral("k")));
        FAIL();
    } catch (const S3ResponseError &error) {
        EXPECT_EQ(error.status(), 500);
        EXPECT_EQ(error.code(), QStringLiteral("InternalError"));
    }
    EXPECT_EQ(m_bodies.size(), 2u);
}

TEST_F(BatchDelete, ProvidersWithoutQuietMode)
{
    S3Client plain = m_endpoint.client();
    S3ConnectionSettings settings = plain.settings();
    // Only the quirks come from this URL. The host in the settings is unchanged, so the request
    // still goes to the local endpoint.
    settings.quirks = s3QuirksForEndpoint(QStringLiteral("https://abc123.r2.cloudflarestorage.com"));
    S3Client(settings).deleteObjects(QStringLiteral("bkt"), { QStringLiteral("a") });
    settings.quirks = s3QuirksForEndpoint(QStringLiteral("https://eu-002.s3.synologyc2.net"));
    S3Client(settings).deleteObjects(QStringLiteral("bkt"), { QStringLiteral("a") });
    // The client without quirks is the control: it must still ask for quiet mode.
    plain.deleteObjects(QStringLiteral("bkt"), { QStringLiteral("a") });
    ASSERT_EQ(m_bodies.size(), 3u);
    EXPECT_EQ(m_bodies[0], "<Delete><Object><Key>a</Key></Object></Delete>");
    EXPECT_EQ(m_bodies[1], "<Delete><Object><Key>a</Key></Object></Delete>");
    EXPECT_EQ(m_bodies[2], "<Delete><Object><Key>a</Key></Object><Quiet>true</Quiet></Delete>");
}

TEST_F(BatchDelete, MoreThan1000InOneBatchIsRefusedBeforeSending)
{
    try {
        // This call takes one ready-made batch and does not split it, so 1001 entries throw. The
        // empty record below shows that nothing was sent.
        m_endpoint.client().deleteObjectsBatch(QStringLiteral("bkt"), versions(1001));
        FAIL();
    } catch (const S3TooManyObjectsError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("removeObjects maximum 1000 objects limit exceeded"));
    }
    EXPECT_TRUE(m_bodies.empty());
}

TEST(StatusRules, AWholeReadAnsweredWithPartialContentFails)
{
    ScriptedEndpoint endpoint;
    std::string range;
    endpoint.server().Get("/bkt/k", [&](const httplib::Request &req, httplib::Response &res) {
        range = req.get_header_value("range");
        res.status = 206;
        res.set_content("part", "application/octet-stream");
    });
    S3Client client = endpoint.client();
    try {
        // Reading a whole object accepts 200 alone, because a 206 carries just a part that would
        // pass for the full content.
        client.getObject(QStringLiteral("bkt"), QStringLiteral("k"));
        FAIL();
    } catch (const S3ResponseError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("[200] expected, got 206"));
    }
    QByteArray data;
    // Offset 0 and length 100 become bytes=0-99, as the end of an HTTP range is inclusive. The
    // same 206 is fine here, even though it brings only 4 bytes.
    client.getObjectRange(
        QStringLiteral("bkt"), QStringLiteral("k"), 0, 100, [&](const char *d, qsizetype n) {
            data.append(d, n);
            return true;
        });
    EXPECT_EQ(range, "bytes=0-99");
    EXPECT_EQ(data, "part");
}

TEST(StatusRules, HeadOfAMissingObjectCarriesTheReasonPhrase)
{
    ScriptedEndpoint endpoint;
    // No route is registered, so the server answers 404 by itself. A reply to HEAD has no body,
    // which leaves only the status to build the error from.
    endpoint.server().set_error_handler(
        [](const httplib::Request &, httplib::Response &res) { res.body.clear(); });
    try {
        endpoint.client().headObject(QStringLiteral("bkt"), QStringLiteral("missing"));
        FAIL();
    } catch (const S3ResponseError &error) {
        EXPECT_EQ(error.status(), 404);
        EXPECT_EQ(error.code(), QStringLiteral("Not Found"));
    }
}

TEST(RegionLookup, EmptyLocationMeansUsEast1AndIsAskedOnce)
{
    ScriptedEndpoint endpoint;
    std::atomic_int lookups = 0;
    std::string signedRegion;
    endpoint.server().Get("/bkt", [&](const httplib::Request &req, httplib::Response &res) {
        // The route matches the path alone, so both requests land here and the query tells them
        // apart.
        if (req.target == "/bkt?location") {
            ++lookups;
            // S3 answers with an empty element for buckets in us-east-1.
            res.set_content(
                "<LocationConstraint xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"></LocationConstraint>",
                "application/xml");
            return;
        }
        // The lookup has returned by now, so this keeps the header of the versioning request only.
        signedRegion = req.get_header_value("authorization");
        res.set_content(
            "<VersioningConfiguration><Status>Enabled</Status></VersioningConfiguration>", "application/xml");
    });
    S3ConnectionSettings settings = endpoint.client().settings();
    // Without a region the client has to ask for it before it can sign.
    settings.region.reset();
    const S3Client client(settings);
    EXPECT_EQ(client.getBucketRegion(QStringLiteral("bkt")), QStringLiteral("us-east-1"));
    EXPECT_EQ(client.getBucketVersioning(QStringLiteral("bkt")).status, QStringLiteral("Enabled"));
    // The second call reuses the region found by the first.
    EXPECT_EQ(lookups.load(), 1);
    // The credential scope names the region, which shows that the looked-up value was used for
    // signing.
    EXPECT_NE(signedRegion.find("/us-east-1/s3/aws4_request"), std::string::npos);
}

TEST(HostileReplies, ADeeplyNestedReplyIsRefusedAsMalformedWithoutCrashing)
{
    // About 300,000 levels in about 1 MB: a recursive tree would overflow the stack.
    std::string deep;
    // None of these tags is closed, so the depth limit has to trip before the parser reaches the
    // end of the input and reports that instead.
    for (int i = 0; i < 300000; ++i)
        deep += "<a>";
    ScriptedEndpoint endpoint;
    endpoint.server().Get("/bkt", [&](const httplib::Request &req, httplib::Response &res) {
        if (req.target == "/bkt?location") {
            res.set_content("<LocationConstraint>" + deep, "application/xml");
            return;
        }
        if (req.has_param("versioning")) {
            res.status = 500;
            res.set_content("<Error>" + deep, "application/xml");
            return;
        }
        res.set_content("<ListBucketResult>" + deep, "application/xml");
    });
    S3Client client = endpoint.client();
    // Checks for the depth message and not just the type, since an unclosed document would throw
    // the same type.
    const auto expectMalformed = [](const std::function<void()> &call, const char *what) {
        try {
            call();
            ADD_FAILURE() << what << ": no error";
        } catch (const S3XmlParseError &error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("nested deeper than 64")))
                << what << ": " << error.message().toStdString();
        }
    };
    expectMalformed([&] { client.listObjectsV2(QStringLiteral("bkt"), {}, {}, {}); }, "listing");
    S3ConnectionSettings settings = client.settings();
    // With the region reset the client sends the location request, whose reply is nested as
    // deeply.
    settings.region.reset();
    expectMalformed([&] { S3Client(settings).getBucketRegion(QStringLiteral("bkt")); }, "region");
    // An error reply that cannot be read is still the error its status says.
    try {
        // The region is still set on this client, so the versioning request is the first to go out
        // and it meets the 500.
        client.getBucketVersioning(QStringLiteral("bkt"));
        FAIL();
    } catch (const S3ResponseError &error) {
        EXPECT_EQ(error.status(), 500);
    }
}
