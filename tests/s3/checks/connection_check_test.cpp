// The connection check: the read test with its retry and region hint, the error mapping onto form
// fields, versioning detection and the connect action; against a scripted stand-in where the
// peers cannot produce the case, and against Swift.
#include "core/settings/in_memory_secure_backend.h"
#include "core/settings/secure_backend.h"
#include "core/util/await_future.h"
#include "profiles/display_error.h"
#include "profiles/endpoint_parser.h"
#include "profiles/profile_identity.h"
#include "s3/checks/connection_check.h"
#include "s3/peer_client.h"
#include "support/release_gate.h"
#include "support/serving_thread.h"
#include "support/swift_peer.h"
#include "support/test_env.h"

#include <QTest>

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>

using namespace halvane;
using namespace std::chrono_literals;

namespace {

// The path as the server sees it: "bkt" is the bucket that StandIn::profile() names, so the two
// have to change together. A request for another path gets httplib's own 404, never reaches the
// handler and is not counted.
const std::string kTestObjectPath = "/bkt/.halvane_bucket_read_test";

// Joins the pieces without escaping, so code and message must not hold characters such as < or &.
// The apostrophes used below are fine in XML text.
std::string errorXml(const std::string &code, const std::string &message)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Error><Code>" + code + "</Code><Message>" + message
        + "</Message></Error>";
}

// A scripted S3 endpoint on loopback: one handler answers the read test.
class StandIn
{
public:
    using Handler = std::function<void(int attempt, const httplib::Request &, httplib::Response &)>;

    // The route is registered before the server starts, and the port is known only once start()
    // returns. A profile() taken from the finished object therefore points at a server that
    // already has its handler.
    explicit StandIn(Handler handler)
        : m_handler(std::move(handler))
    {
        // One reply per connection: the server closes it afterwards, so no idle connection keeps a
        // worker waiting when the destructor stops the server.
        m_server.set_keep_alive_max_count(1);
        // The count goes up before the handler runs. The first request is attempt 1, and
        // requests() also includes those whose reply came too late for the client.
        m_server.Get(kTestObjectPath, [this](const httplib::Request &req, httplib::Response &res) {
            m_handler(++m_requests, req, res);
        });
        m_port = m_serving.start(m_server);
    }
    // Opens the gate before stopping. A handler still inside hold() would otherwise keep a server
    // thread busy until its time ran out, 10 s in the time-out tests.
    ~StandIn()
    {
        release();
        m_serving.stop();
    }

    // Sets the region explicitly, so the first request is known to be signed for us-east-1; the
    // region test depends on that starting point.
    StorageProfile profile() const
    {
        StorageProfile p(QStringLiteral("bkt"), QStringLiteral("key"), QStringLiteral("secret"),
            QStringLiteral("http://127.0.0.1:%1").arg(m_port));
        p.region = QStringLiteral("us-east-1");
        return p;
    }
    int requests() const { return m_requests; }
    // Holds a handler until the test ends or the time is up.
    void hold(std::chrono::milliseconds upTo) { m_gate.hold(upTo); }
    void release() { m_gate.release(); }

private:
    Handler m_handler;
    httplib::Server m_server;
    int m_port = 0;
    // Declared before m_requests and m_gate, and so destroyed after them, though the handlers use
    // both. The explicit stop() in the destructor is what ends the handlers while those members
    // still exist.
    test::ServingThread m_serving;
    // Atomic because the server's threads count while the test's thread reads.
    std::atomic<int> m_requests = 0;
    test::ReleaseGate m_gate;
};

// Records what the check shows instead of displaying it. The callbacks from ui() capture this
// object, so it must outlive them, and the lists grow over several checks until a test clears
// them.
struct RecordingUi
{
    QStringList bars;
    QStringList toasts;
    QStringList overlay;

    ConnectionCheckUi ui()
    {
        ConnectionCheckUi u;
        // Only the text is kept; the duration and the other arguments are dropped. The auto
        // parameter spares the test from naming the last argument's type.
        u.showMessageBar
            = [this](const QString &text, std::chrono::milliseconds, const QString &, auto) { bars << text; };
        u.showLoadingOverlay = [this](const QString &text) { overlay << "show " + text; };
        u.hideLoadingOverlay = [this] { overlay << QStringLiteral("hide"); };
        u.showErrorToast = [this](const QString &text, std::chrono::milliseconds) { toasts << text; };
        return u;
    }
};

// Result of one check as plain data. After a pass only profile is filled, after a failure only
// details, which maps a form field's name to the text shown under it.
struct Outcome
{
    bool passed = false;
    QMap<QString, QString> details;
    StorageProfile profile;
};

// Turns a DisplayError into an Outcome so that tests can compare both endings alike. An exception
// of another type is not caught and fails the test that called.
Outcome check(const ConnectionCheckUi &ui, const StorageProfile &profile, ConnectionCheckOptions options = {})
{
    Outcome outcome;
    try {
        outcome.profile = checkS3Connection(ui, profile, false, options);
        outcome.passed = true;
    } catch (const DisplayError &error) {
        outcome.details = error.details();
    }
    return outcome;
}

} // namespace

TEST(ReadCheck, MapsEachReplyOfTheTestObject)
{
    // One scripted reply with its expected result. An empty bar means that no message bar may
    // appear at all.
    struct Case
    {
        const char *name;
        int status;
        std::string body;
        bool passes;
        QString detailContains; // under "bucketNameToCreate" when it fails
        QString bar;
    };
    const QString denied = QStringLiteral("Read check has failed. App functionality may not work properly.");
    // The error code decides, not the status alone: a 404 with NoSuchKey passes because the bucket
    // answered, while a 404 with an empty body fails. Refused reads pass too, but with a warning
    // bar. A 200 fails, since the test object is not supposed to exist.
    const Case cases[] = {
        { "missing", 404, errorXml("NoSuchKey", "The specified key does not exist."), true, {}, {} },
        { "not found text", 404, errorXml("NotFound", "object not found"), true, {}, {} },
        { "empty 404", 404, "", false, QStringLiteral("Not Found"), {} },
        { "denied", 403, errorXml("AccessDenied", "Access Denied"), true, {}, denied },
        { "lambda forbidden", 403, errorXml("LambdaRuntimeError", "Forbidden"), true, {}, denied },
        { "object exists", 200, "anything", false,
            QStringLiteral("S3 read validation check failed. If problem persists please contact support."),
            {} },
        { "server error", 500, errorXml("InternalError", "boom"), false, QStringLiteral("InternalError"),
            {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row has its own server, so the request count at the end of the loop starts from
        // zero.
        StandIn standIn([&](int, const httplib::Request &, httplib::Response &res) {
            res.status = c.status;
            res.set_content(c.body, "application/xml");
        });
        RecordingUi recorded;
        const Outcome outcome = check(recorded.ui(), standIn.profile());
        EXPECT_EQ(outcome.passed, c.passes);
        if (!c.passes) {
            // Checked with ASSERT first, so a missing field is reported as such and not as an
            // empty text that lacks the expected words.
            ASSERT_TRUE(outcome.details.contains(QStringLiteral("bucketNameToCreate")));
            EXPECT_TRUE(
                outcome.details.value(QStringLiteral("bucketNameToCreate")).contains(c.detailContains))
                << outcome.details.value(QStringLiteral("bucketNameToCreate")).toStdString();
        } else {
            // The test gives only the endpoint text, so a filled host shows that the returned
            // profile is the parsed one.
            EXPECT_EQ(outcome.profile.host, QStringLiteral("127.0.0.1"));
        }
        EXPECT_EQ(recorded.bars, c.bar.isEmpty() ? QStringList() : QStringList { c.bar });
        // S3 replies are answers, never retried.
        EXPECT_EQ(standIn.requests(), 1);
    }
}

TEST(ReadCheck, AnEndpointThatDoesNotParseIsShownUnderTheEndpointField)
{
    const QString hint = QStringLiteral(
        "Invalid endpoint. Format: 's3.eu-central-1.amazonaws.com' or 'https://192.168.1.10:9000'");
    struct Case
    {
        const char *endpoint;
        const char *field;
    };
    // The first three fail in parsing: a scheme other than http or https, a port above 65535 and
    // an IPv6 address without its closing bracket. The last one parses and gets as far as
    // connecting.
    const Case cases[] = {
        { "ftp://127.0.0.1:9000", "endpoint" },
        { "http://127.0.0.1:99999", "endpoint" },
        { "http://[::1", "endpoint" },
        // A well-formed endpoint that nobody answers is a failure of the connection, not the text.
        { "http://127.0.0.1:1", "bucketNameToCreate" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.endpoint);
        RecordingUi recorded;
        StorageProfile profile(QStringLiteral("bkt"), QStringLiteral("key"), QStringLiteral("secret"),
            QString::fromUtf8(c.endpoint));
        ConnectionCheckOptions options;
        options.readTimeout = std::chrono::milliseconds(500);
        // Skips the real wait, so the row that does get to the network costs no pause between its
        // attempts.
        options.retrySleeper = [](std::chrono::milliseconds) {};
        const Outcome outcome = check(recorded.ui(), profile, options);
        EXPECT_FALSE(outcome.passed);
        // Compares the whole key list: the text must sit under the expected field and under no
        // other.
        ASSERT_EQ(outcome.details.keys(), QStringList { QString::fromUtf8(c.field) });
        if (QString::fromUtf8(c.field) == u"endpoint")
            EXPECT_EQ(outcome.details.value(QStringLiteral("endpoint")), hint);
    }
}

TEST(ReadCheck, ARegionHintIsFollowedOnce)
{
    // Reads the region the client signed for out of the credential scope, key/date/region/service.
    // "Credential=key/" has 15 characters and the date with its slash 9, so the region starts 24
    // further on and runs to the next slash. This holds only for the access key "key" from
    // StandIn::profile().
    const auto regionOf = [](const httplib::Request &req) {
        const std::string auth = req.get_header_value("Authorization");
        const auto start = auth.find("Credential=key/") + 24;
        return auth.substr(start, auth.find('/', start) - start);
    };
    // The first request is signed for us-east-1 and gets the 400; the second, signed for
    // eu-west-1, gets the 404 that counts as a pass. The message quotes the rejected region before
    // the expected one, so taking the first quoted word as the hint would fail here.
    StandIn standIn([&](int, const httplib::Request &req, httplib::Response &res) {
        if (regionOf(req) == "eu-west-1") {
            res.status = 404;
            res.set_content(errorXml("NoSuchKey", "The specified key does not exist."), "application/xml");
            return;
        }
        res.status = 400;
        res.set_content(errorXml("AuthorizationHeaderMalformed",
                            "The authorization header is malformed; the region '" + regionOf(req)
                                + "' is wrong; expecting 'eu-west-1'"),
            "application/xml");
    });
    RecordingUi recorded;
    const Outcome outcome = check(recorded.ui(), standIn.profile());
    EXPECT_TRUE(outcome.passed);
    // The corrected region has to come back in the profile, or later requests would be signed for
    // the wrong one again.
    EXPECT_EQ(outcome.profile.region, QStringLiteral("eu-west-1"));
    EXPECT_EQ(standIn.requests(), 2);

    // A second complaint is shown, not followed.
    StandIn stubborn([](int, const httplib::Request &, httplib::Response &res) {
        // Gives the same complaint whatever the region, even after the client has changed to
        // ap-south-1.
        res.status = 400;
        res.set_content(
            errorXml("AuthorizationHeaderMalformed", "the region is wrong; expecting 'ap-south-1'"),
            "application/xml");
    });
    const Outcome refused = check(recorded.ui(), stubborn.profile());
    EXPECT_FALSE(refused.passed);
    EXPECT_TRUE(
        refused.details.value(QStringLiteral("bucketNameToCreate")).contains(QStringLiteral("ap-south-1")));
    // One request for the original region and one for the hinted one. Without this limit the check
    // would never finish against such a server.
    EXPECT_EQ(stubborn.requests(), 2);
}

TEST(ReadCheck, ATimeOutIsRetriedOnceAfterAShortWait)
{
    // The handler needs the StandIn that is still being constructed when the lambda is written, so
    // it goes through this pointer. It is set before check() sends the first request, and is
    // atomic because a server thread reads it.
    std::atomic<StandIn *> self = nullptr;
    StandIn standIn([&](int attempt, const httplib::Request &, httplib::Response &res) {
        // Holds only the first attempt, far beyond the 300 ms read timeout. The 10 s are an upper
        // limit, as the destructor opens the gate earlier.
        if (attempt == 1)
            self.load()->hold(10s);
        res.status = 404;
        res.set_content(errorXml("NoSuchKey", "The specified key does not exist."), "application/xml");
    });
    self = &standIn;
    QList<std::chrono::milliseconds> waits;
    ConnectionCheckOptions options;
    options.readTimeout = 300ms;
    // Notes the wait the check asks for and returns at once, so the length can be tested without
    // spending it.
    options.retrySleeper = [&](std::chrono::milliseconds wait) { waits << wait; };
    RecordingUi recorded;
    EXPECT_TRUE(check(recorded.ui(), standIn.profile(), options).passed);
    ASSERT_EQ(waits.size(), 1);
    // Tested as a range, from 300 up to but not including 500 ms, so the exact wait may vary
    // between runs.
    EXPECT_GE(waits[0], 300ms);
    EXPECT_LT(waits[0], 500ms);
    EXPECT_EQ(standIn.requests(), 2);
}

TEST(ReadCheck, TwoTimeOutsFailWithTheTimeOutText)
{
    std::atomic<StandIn *> self = nullptr;
    // Both attempts are held, so the client gets no reply within its 200 ms.
    StandIn standIn([&](int, const httplib::Request &, httplib::Response &) { self.load()->hold(10s); });
    self = &standIn;
    ConnectionCheckOptions options;
    options.readTimeout = 200ms;
    options.retrySleeper = [](std::chrono::milliseconds) {};
    RecordingUi recorded;
    const Outcome outcome = check(recorded.ui(), standIn.profile(), options);
    EXPECT_FALSE(outcome.passed);
    // The text is fixed: it names 5s whatever readTimeout is set to.
    EXPECT_EQ(outcome.details.value(QStringLiteral("bucketNameToCreate")),
        QStringLiteral("Requested timed out after 5s"));
    EXPECT_EQ(standIn.requests(), 2);
}

TEST(ReadCheck, AnEndpointThatRefusesConnectionsIsTriedTwice)
{
    // Nothing listens on this port, so connections are refused at once and the default read
    // timeout can stay.
    StorageProfile profile(QStringLiteral("bkt"), QStringLiteral("key"), QStringLiteral("secret"),
        QStringLiteral("http://127.0.0.1:%1").arg(test::freePort()));
    int waits = 0;
    ConnectionCheckOptions options;
    options.retrySleeper = [&](std::chrono::milliseconds) { ++waits; };
    RecordingUi recorded;
    const Outcome outcome = check(recorded.ui(), profile, options);
    EXPECT_FALSE(outcome.passed);
    EXPECT_TRUE(outcome.details.contains(QStringLiteral("bucketNameToCreate")));
    // No server is there to count requests, so the attempts are seen through the sleeper: one wait
    // lies between two tries.
    EXPECT_EQ(waits, 1);
}

namespace {

// Tests against a real Swift server. The peer and one bucket are shared by the whole suite, so a
// test that writes objects or changes versioning makes its own bucket and leaves the shared one
// empty.
class SwiftConnection : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        peer = &test::SwiftS3Peer::shared();
        bucket = new QString(peer->createUniqueBucket(QStringLiteral("conn")));
    }
    // Deletes only the name string. The peer is a shared instance that this suite does not own.
    static void TearDownTestSuite() { delete bucket; }
    // A new in-memory backend for each test, so records stored by one are not found by the next.
    void SetUp() override { setSecureBackend(std::make_shared<InMemorySecureBackend>()); }

    // The default secret has to match the peer's; another value makes the server refuse the
    // signature. Only the endpoint text is given, so callers that need host and port parse it
    // first.
    StorageProfile profile(const QString &name, const QString &secret = QStringLiteral("testing")) const
    {
        return StorageProfile(name, peer->accessKey(), secret, peer->endpoint());
    }
    S3Client client() const { return test::clientFor(peer->access()); }

    static inline test::SwiftS3Peer *peer = nullptr;
    static inline QString *bucket = nullptr;
};

} // namespace

TEST_F(SwiftConnection, ABucketWithoutTheTestObjectPassesAndOneWithItDoesNot)
{
    RecordingUi recorded;
    const Outcome passed = check(recorded.ui(), profile(*bucket));
    ASSERT_TRUE(passed.passed);
    // Port and SSL flag were not set by the test; the check took them from the endpoint text.
    EXPECT_EQ(passed.profile.port, peer->port());
    EXPECT_EQ(passed.profile.useSSL, false);

    // A bucket of its own, because the shared one has to stay without the test object for the
    // other tests.
    const QString holding = peer->createUniqueBucket(QStringLiteral("holds"));
    client().putObject(holding, QString::fromLatin1(kBucketReadTestObject), "x");
    const Outcome refused = check(recorded.ui(), profile(holding));
    EXPECT_FALSE(refused.passed);
    EXPECT_EQ(refused.details.value(QStringLiteral("bucketNameToCreate")),
        QStringLiteral("S3 read validation check failed. If problem persists please contact support."));
}

TEST_F(SwiftConnection, AWrongSecretOrBucketIsShownUnderTheBucketField)
{
    RecordingUi recorded;
    const Outcome wrongSecret = check(recorded.ui(), profile(*bucket, QStringLiteral("wrong")));
    EXPECT_FALSE(wrongSecret.passed);
    EXPECT_TRUE(wrongSecret.details.value(QStringLiteral("bucketNameToCreate"))
                    .contains(QStringLiteral("SignatureDoesNotMatch")));
    // The text is shown to the user, so the secret that was typed must not appear in it.
    EXPECT_FALSE(
        wrongSecret.details.value(QStringLiteral("bucketNameToCreate")).contains(QStringLiteral("wrong")));
    const Outcome noBucket = check(recorded.ui(), profile(QStringLiteral("no-such-bucket-here")));
    EXPECT_FALSE(noBucket.passed);
    EXPECT_TRUE(noBucket.details.value(QStringLiteral("bucketNameToCreate"))
                    .contains(QStringLiteral("NoSuchBucket")));
}

TEST_F(SwiftConnection, VersioningIsDetectedFromTheBucketsStatus)
{
    const QString never = peer->createUniqueBucket(QStringLiteral("vnever"));
    const QString enabled = peer->createUniqueBucket(QStringLiteral("von"));
    const QString suspended = peer->createUniqueBucket(QStringLiteral("voff"));
    client().setBucketVersioning(enabled, true);
    client().setBucketVersioning(suspended, true);
    // Switched on and then off, which leaves the bucket with a suspended status, unlike the one
    // that was never touched.
    client().setBucketVersioning(suspended, false);
    const auto detect = [&](const QString &bucketName) {
        return detectVersioningSupport(parseEndpointIntoProfile(profile(bucketName)));
    };
    // The result is an optional bool. Comparing with false also rules out an empty result, so "not
    // versioned" stays distinct from "could not be determined", which the missing bucket gives.
    EXPECT_EQ(detect(enabled), true);
    EXPECT_EQ(detect(suspended), false);
    EXPECT_EQ(detect(never), false);
    EXPECT_EQ(detect(QStringLiteral("no-such-bucket-here")), std::nullopt);
}

TEST_F(SwiftConnection, ConnectingSwitchesToTheCheckedProfileOrTheStoredOne)
{
    const QString versioned = peer->createUniqueBucket(QStringLiteral("form"));
    client().setBucketVersioning(versioned, true);
    ProfileState state;
    ProfileController controller(state);
    RecordingUi recorded;
    QMap<QString, QString> fieldErrors;
    StorageProfile typed = profile(versioned);
    ConnectFormBinding form;
    form.validate = [] { return true; };
    // Reads typed at the moment of the call, so assigning to that variable below changes what the
    // next connect submits.
    form.saveAndBuildProfile = [&] { return typed; };
    form.addFieldErrors = [&](const QMap<QString, QString> &errors) { fieldErrors = errors; };

    awaitFuture(connectS3FromForm(form, recorded.ui(), controller));
    ASSERT_TRUE(state.current());
    EXPECT_EQ(state.current()->bucketName, versioned);
    EXPECT_EQ(state.current()->supportVersioning, true);
    EXPECT_EQ(state.current()->nativeMount, true);
    EXPECT_TRUE(fieldErrors.isEmpty());
    EXPECT_EQ(
        recorded.overlay, QStringList({ QStringLiteral("show Validating..."), QStringLiteral("hide") }));

    // The same connection stored with other options: the stored record is taken unchanged.
    StorageProfile stored = parseEndpointIntoProfile(profile(*bucket));
    // Both flags differ from the true and true that the first connect produced, so a stored record
    // that was overwritten by fresh detection would show.
    stored.supportVersioning = false;
    stored.nativeMount = false;
    stored.profileName = QStringLiteral("mine");
    // Adds the record without selecting it; the current profile is still the versioned bucket
    // until the next connect.
    awaitFuture(controller.addProfilesToStore({ stored }));
    typed = profile(*bucket);
    awaitFuture(connectS3FromForm(form, recorded.ui(), controller));
    ASSERT_TRUE(state.current());
    // Compares the complete profile, so the name "mine" and both flags must have survived.
    EXPECT_EQ(*state.current(), stored);

    // A failed check puts its text under the field and leaves the current profile alone.
    recorded.overlay.clear();
    typed = profile(versioned, QStringLiteral("wrong"));
    awaitFuture(connectS3FromForm(form, recorded.ui(), controller));
    EXPECT_TRUE(fieldErrors.value(QStringLiteral("bucketNameToCreate"))
                    .contains(QStringLiteral("SignatureDoesNotMatch")));
    EXPECT_EQ(state.current()->bucketName, *bucket);
    EXPECT_EQ(recorded.overlay.last(), QStringLiteral("hide"));
}
