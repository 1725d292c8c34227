// The shared S3 peers and the fault proxy: each starts, serves real requests and stops.
#include "support/aws_cli.h"
#include "support/fault_proxy.h"
#include "support/s3_request.h"
#include "support/s3rver_peer.h"
#include "support/swift_peer.h"
#include "support/test_env.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

using namespace halvane::test;

namespace {

// Gives the same letters for the same size on every run. The i / 251 term breaks the 26-byte cycle
// that i * 7 alone would have: byte 251 is (1757 + 1) % 26 = 16, 'q', where the plain cycle gives
// 'p'. A lost or shifted block therefore shows in a comparison.
QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char('a' + (i * 7 + i / 251) % 26);
    return bytes;
}

// The aws command takes an object body as a file path, so the bytes must be on disk first.
QString tempFileWith(const QByteArray &data)
{
    const QString path = makeTempDir(QStringLiteral("file")) + QStringLiteral("/payload");
    writeFile(path, data);
    return path;
}

std::string describe(const ProcessResult &r)
{
    return "exit " + std::to_string(r.exitCode) + "\n" + r.out.toStdString() + r.err.toStdString();
}

std::string describe(const S3Reply &r)
{
    // Only the first 400 bytes of the body are shown, as some bodies in these tests exceed a
    // megabyte.
    return "HTTP " + std::to_string(r.status) + " curl " + std::to_string(r.curlCode) + " "
        + r.error.toStdString() + "\n" + r.body.left(400).toStdString();
}

} // namespace

// Uses an instance of its own because it destroys the peer at the end, which the shared one must
// not suffer while other tests need it.
TEST(S3rverPeerTest, MakesConfiguredBucketsServesObjectsAndStopsByPid)
{
    auto peer = std::make_unique<S3rverPeer>(
        QStringList { QStringLiteral("preset-one"), QStringLiteral("preset-two") });
    EXPECT_EQ(peer->endpoint(), QStringLiteral("http://127.0.0.1:%1").arg(peer->port()));
    EXPECT_EQ(peer->accessKey(), QStringLiteral("S3RVER"));
    EXPECT_EQ(peer->secretKey(), QStringLiteral("S3RVER"));

    const ProcessResult list = runAws(*peer, { QStringLiteral("s3api"), QStringLiteral("list-buckets") });
    ASSERT_EQ(list.exitCode, 0) << describe(list);
    EXPECT_TRUE(list.out.contains("\"preset-one\"")) << list.out.toStdString();
    EXPECT_TRUE(list.out.contains("\"preset-two\"")) << list.out.toStdString();

    const QByteArray data = pattern(70000);
    const ProcessResult put = runAws(*peer,
        { QStringLiteral("s3api"), QStringLiteral("put-object"), QStringLiteral("--bucket"),
            QStringLiteral("preset-one"), QStringLiteral("--key"), QStringLiteral("dir/object one.bin"),
            QStringLiteral("--body"), tempFileWith(data) });
    ASSERT_EQ(put.exitCode, 0) << describe(put);
    // The key was uploaded with a plain space and is read here as %20, so both clients must mean
    // the same object.
    const S3Reply get = s3Request(peer->access(), "GET", QStringLiteral("/preset-one/dir/object%20one.bin"));
    ASSERT_TRUE(get.ok()) << describe(get);
    EXPECT_EQ(get.body, data);

    // Copied now, because the peer cannot be asked once it is destroyed.
    const pid_t pid = pid_t(peer->pid());
    const quint16 port = peer->port();
    peer.reset();
    // Signal 0 only checks that the pid exists. A zombie would still count as existing, so ESRCH
    // shows that the process has ended and was reaped too. errno has to be read before another
    // call can change it.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_FALSE(portAcceptsConnections(port));
}

TEST(S3rverPeerTest, SharedInstanceTakesBucketsByRequestAndAnySignature)
{
    S3rverPeer &peer = S3rverPeer::shared();
    EXPECT_EQ(&peer, &S3rverPeer::shared());
    const QString bucket = peer.createUniqueBucket(QStringLiteral("Shared"));
    // S3 bucket names are lower case, so the prefix "Shared" has to come back as "shared-".
    EXPECT_TRUE(bucket.startsWith(QStringLiteral("shared-")));

    // A copy, so the wrong secret does not reach the shared peer.
    S3Access wrong = peer.access();
    wrong.secretKey = QStringLiteral("not-the-secret");
    const S3Reply put = s3Request(wrong, "PUT", QLatin1Char('/') + bucket + QStringLiteral("/k"), "v");
    EXPECT_FALSE(peer.verifiesSignatures());
    EXPECT_TRUE(put.ok()) << describe(put);
    // Reading the value back shows that the wrongly signed upload was stored and not just
    // acknowledged.
    EXPECT_EQ(s3Request(peer.access(), "GET", QLatin1Char('/') + bucket + QStringLiteral("/k")).body, "v");
}

TEST(SwiftS3PeerTest, ServesBucketsAndObjectsThroughAwsCli)
{
    SwiftS3Peer &peer = SwiftS3Peer::shared();
    EXPECT_EQ(peer.accessKey(), QStringLiteral("test:tester"));
    EXPECT_EQ(peer.secretKey(), QStringLiteral("testing"));
    EXPECT_EQ(peer.region(), QStringLiteral("us-east-1"));
    const QString bucket = peer.createUniqueBucket();

    // Over the packaged 256-byte limit: only the peer's own swift.conf lets it through.
    const QString longValue(1500, QLatin1Char('m'));
    const QByteArray data = pattern(200000);
    const ProcessResult put = runAws(peer,
        { QStringLiteral("s3api"), QStringLiteral("put-object"), QStringLiteral("--bucket"), bucket,
            QStringLiteral("--key"), QStringLiteral("a/b.bin"), QStringLiteral("--metadata"),
            QStringLiteral("note=") + longValue, QStringLiteral("--body"), tempFileWith(data) });
    ASSERT_EQ(put.exitCode, 0) << describe(put);

    // get-object writes the body to this file and prints the metadata on its standard output, so
    // the two are checked in different places below.
    const QString target = makeTempDir(QStringLiteral("get")) + QStringLiteral("/b.bin");
    const ProcessResult get = runAws(peer,
        { QStringLiteral("s3api"), QStringLiteral("get-object"), QStringLiteral("--bucket"), bucket,
            QStringLiteral("--key"), QStringLiteral("a/b.bin"), target });
    ASSERT_EQ(get.exitCode, 0) << describe(get);
    EXPECT_TRUE(get.out.contains(longValue.toUtf8())) << get.out.left(300).toStdString();
    EXPECT_EQ(readFile(target), data);
}

// Sends the same upload with right, wrong and no credentials, and checks after each one both the
// answer and whether an object came into being.
TEST(SwiftS3PeerTest, RefusesRequestsThatAreNotSignedWithItsSecret)
{
    SwiftS3Peer &peer = SwiftS3Peer::shared();
    EXPECT_TRUE(peer.verifiesSignatures());
    const QString bucket = peer.createUniqueBucket();
    S3Access wrongSecret = peer.access();
    // Differs from the real secret, "testing", only in the case of the last letter.
    wrongSecret.secretKey = QStringLiteral("testinG");
    S3Access wrongRegion = peer.access();
    wrongRegion.region = QStringLiteral("eu-west-1");

    // Each row uploads to a key named after itself, so no row can find an object that another one
    // left.
    struct Case
    {
        const char *key;
        S3Access access;
        // The row with a false hash sends 64 letters 'a' here: a well-formed SHA-256 in hex, but
        // not the one of "payload".
        HttpHeaders headers;
        long status;
        // Empty where the reply must carry no S3 error code: on success and for the anonymous
        // request.
        QString code;
    } cases[] = {
        { "right-secret", peer.access(), {}, 200, {} },
        { "wrong-secret", wrongSecret, {}, 403, QStringLiteral("SignatureDoesNotMatch") },
        { "wrong-region", wrongRegion, {}, 400, QStringLiteral("AuthorizationHeaderMalformed") },
        { "body-unlike-its-hash", peer.access(), { { "x-amz-content-sha256", QByteArray(64, 'a') } }, 400,
            QStringLiteral("BadDigest") },
        // Unsigned, the request is not even taken for an S3 one.
        { "anonymous", S3Access { peer.endpoint(), {}, {}, peer.region() }, {}, 400, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        const QString target = QLatin1Char('/') + bucket + QLatin1Char('/') + QLatin1String(c.key);
        const S3Reply reply = s3Request(c.access, "PUT", target, "payload", c.headers);
        EXPECT_EQ(reply.status, c.status) << describe(reply);
        EXPECT_EQ(reply.errorCode(), c.code) << describe(reply);
        // Asked with the right credentials, so a 404 means that the refused upload left nothing,
        // not that the question was refused as well.
        EXPECT_EQ(s3Request(peer.access(), "HEAD", target).status, c.status == 200 ? 200 : 404);
    }

    const QStringList headBucket { QStringLiteral("s3api"), QStringLiteral("head-bucket"),
        QStringLiteral("--bucket"), bucket };
    const ProcessResult refused = runAws(wrongSecret, headBucket);
    EXPECT_NE(refused.exitCode, 0) << describe(refused);
    // The same command with the right secret shows that the bucket exists, so the failure above
    // came from the secret.
    const ProcessResult accepted = runAws(peer, headBucket);
    EXPECT_EQ(accepted.exitCode, 0) << describe(accepted);
}

// The bucket is shared by the whole suite, but googletest builds a new fixture for each test, so
// every test starts with its own proxy, without counts or faults from another. Objects do outlive
// a test in the bucket, so tests need keys of their own: "never", for one, must not exist before
// its test runs.
class FaultProxyTest : public ::testing::Test
{
protected:
    // Runs once, before the first test of the suite, so the name it stores in the static member is
    // ready for all of them.
    static void SetUpTestSuite()
    {
        s_bucket = S3rverPeer::shared().createUniqueBucket(QStringLiteral("proxy"));
    }

    // The key goes in as it stands, without escaping, which lets tests append a query string to
    // the result.
    static QString object(const QString &key) { return QLatin1Char('/') + s_bucket + QLatin1Char('/') + key; }
    // Goes around the proxy, so it neither shows up in the counts nor uses up a fault. Tests
    // prepare objects with it and look at what really reached the peer.
    static S3Reply direct(const QByteArray &method, const QString &key, const QByteArray &body = {})
    {
        return s3Request(S3rverPeer::shared().access(), method, object(key), body);
    }

    static QString s_bucket;
    FaultProxy proxy { S3rverPeer::shared() };
};

QString FaultProxyTest::s_bucket;

TEST_F(FaultProxyTest, CountsRequestsByMethodAndPath)
{
    EXPECT_TRUE(s3Request(proxy.access(), "PUT", object(QStringLiteral("a")), "1").ok());
    EXPECT_TRUE(s3Request(proxy.access(), "PUT", object(QStringLiteral("b")), "2").ok());
    // No multipart upload "u" was ever begun. The replies are ignored, since only the counting of
    // the two queries matters here.
    s3Request(proxy.access(), "PUT",
        object(QStringLiteral("big")) + QStringLiteral("?partNumber=1&uploadId=u"), "3");
    s3Request(proxy.access(), "PUT",
        object(QStringLiteral("big")) + QStringLiteral("?partNumber=2&uploadId=u"), "4");
    EXPECT_EQ(s3Request(proxy.access(), "GET", object(QStringLiteral("a"))).body, "1");
    EXPECT_TRUE(s3Request(proxy.access(), "HEAD", object(QStringLiteral("b"))).ok());

    // The uploads of a and b plus the two parts.
    EXPECT_EQ(proxy.count("PUT"), 4);
    EXPECT_EQ(proxy.count("PUT", {}, "partNumber="), 2);
    // An empty method matches any, so this finds the PUT and the GET of "a".
    EXPECT_EQ(proxy.count("", object(QStringLiteral("a")).toUtf8()), 2);
    EXPECT_EQ(proxy.count("HEAD"), 1);
    // Four PUT, one GET and one HEAD; the parts count whatever the peer answered to them.
    EXPECT_EQ(proxy.count(FaultProxy::Outcome::Forwarded), 6);
    const QList<FaultProxy::Request> seen = proxy.requests();
    ASSERT_EQ(seen.size(), 6);
    // Requests are kept in order of arrival: index 2 is the first part and index 4 the GET. path()
    // leaves out the query, which query() returns without the question mark.
    EXPECT_EQ(seen[2].path(), object(QStringLiteral("big")).toUtf8());
    EXPECT_EQ(seen[2].query(), "partNumber=1&uploadId=u");
    EXPECT_EQ(seen[4].status, 200);
    EXPECT_TRUE(seen[0].header("Authorization").startsWith("AWS4-HMAC-SHA256"));
    proxy.clearRequests();
    EXPECT_EQ(proxy.count(FaultProxy::any()), 0);
}

// Arms two rules at once and checks that each one hits only its own requests, and only as often as
// it was told.
TEST_F(FaultProxyTest, AnswersTheNextMatchingRequestsWithTheGivenStatus)
{
    ASSERT_TRUE(direct("PUT", QStringLiteral("kept"), "kept").ok());
    proxy.failNext(FaultProxy::match("GET", object(QStringLiteral("kept")).toUtf8()), 2, 503);
    proxy.failNext(FaultProxy::match("PUT"), 1, 500);

    for (int i = 0; i < 2; ++i) {
        const S3Reply failed = s3Request(proxy.access(), "GET", object(QStringLiteral("kept")));
        EXPECT_EQ(failed.status, 503);
        // The injected answer has an S3 error code to suit its status, SlowDown for 503 and
        // InternalError for 500, so clients see it as a storage error.
        EXPECT_EQ(failed.errorCode(), QStringLiteral("SlowDown"));
    }
    // The rule was good for two requests, so the third GET reaches the peer.
    EXPECT_EQ(s3Request(proxy.access(), "GET", object(QStringLiteral("kept"))).body, "kept");

    const S3Reply refused = s3Request(proxy.access(), "PUT", object(QStringLiteral("never")), pattern(5000));
    EXPECT_EQ(refused.status, 500);
    EXPECT_EQ(refused.errorCode(), QStringLiteral("InternalError"));
    EXPECT_EQ(direct("HEAD", QStringLiteral("never")).status, 404)
        << "an injected answer never reaches the peer";
    // The single PUT fault was spent on "never", so this upload passes.
    EXPECT_TRUE(s3Request(proxy.access(), "PUT", object(QStringLiteral("later")), "x").ok());

    // Two GETs with 503 and one PUT with 500.
    EXPECT_EQ(proxy.count(FaultProxy::Outcome::Answered), 3);
    EXPECT_EQ(proxy.pendingFaults(), 0);
}

// Cuts one request before and one after the peer has handled it. The client sees the same failure
// both times; only the peer's state tells them apart.
TEST_F(FaultProxyTest, CutsTheConnectionAfterSomeMatchingRequests)
{
    const struct
    {
        FaultProxy::CutPoint at;
        bool peerHasIt;
    } cases[]
        = { { FaultProxy::CutPoint::BeforeUpstream, false }, { FaultProxy::CutPoint::AfterUpstream, true } };
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.peerHasIt ? "after upstream" : "before upstream");
        // Rounds use "cut1-" and "cut2-", so neither the rule nor the objects of one round touch
        // the other.
        const QString prefix = QStringLiteral("cut%1-").arg(++round);
        // One matching request passes, the next is cut, and then the rule is spent: "first"
        // succeeds, "second" fails, "third" succeeds. The path given is just the beginning that
        // the three keys have in common.
        proxy.cutAfterRequests(FaultProxy::match("PUT", object(prefix).toUtf8()), 1, c.at);
        EXPECT_TRUE(s3Request(proxy.access(), "PUT", object(prefix + QStringLiteral("first")), "1").ok());
        const S3Reply cut = s3Request(proxy.access(), "PUT", object(prefix + QStringLiteral("second")), "2");
        // Status 0 means that not even a status line arrived.
        EXPECT_EQ(cut.status, 0);
        EXPECT_NE(cut.curlCode, 0);
        EXPECT_TRUE(s3Request(proxy.access(), "PUT", object(prefix + QStringLiteral("third")), "3").ok());
        EXPECT_EQ(direct("HEAD", prefix + QStringLiteral("second")).ok(), c.peerHasIt);
    }
    EXPECT_EQ(proxy.count(FaultProxy::Outcome::Cut), 2);
}

TEST_F(FaultProxyTest, CutsBodiesAfterSomeBytes)
{
    const QByteArray data = pattern(300000);
    ASSERT_TRUE(direct("PUT", QStringLiteral("large"), data).ok());

    proxy.cutAfterBytes(120000, FaultProxy::Direction::Download);
    const S3Reply partial = s3Request(proxy.access(), "GET", object(QStringLiteral("large")));
    // The response head came through before the cut, so the status is 200 although the transfer
    // failed; callers have to look at curlCode too.
    EXPECT_EQ(partial.status, 200);
    EXPECT_NE(partial.curlCode, 0);
    // Exactly the budget arrives: 120000 of 300000 body bytes, with the response head not counted.
    EXPECT_EQ(partial.body, data.left(120000));
    // The cut happens once, so the same GET now delivers everything.
    EXPECT_EQ(s3Request(proxy.access(), "GET", object(QStringLiteral("large"))).body, data);

    // The budget runs over requests: 100000 of the first upload pass, 20000 of the second.
    proxy.cutAfterBytes(120000, FaultProxy::Direction::Upload, FaultProxy::match("PUT"));
    EXPECT_TRUE(s3Request(proxy.access(), "PUT", object(QStringLiteral("up1")), data.left(100000)).ok());
    const S3Reply cut = s3Request(proxy.access(), "PUT", object(QStringLiteral("up2")), data);
    // The upload broke off before there was an answer, hence no status, unlike the download above.
    EXPECT_EQ(cut.status, 0);
    EXPECT_NE(cut.curlCode, 0);
    EXPECT_TRUE(s3Request(proxy.access(), "PUT", object(QStringLiteral("up3")), data).ok());
    EXPECT_EQ(direct("GET", QStringLiteral("up3")).body, data);
    // One cut download and one cut upload.
    EXPECT_EQ(proxy.count(FaultProxy::Outcome::Cut), 2);
}

// An injected answer must leave the client's connection usable, as a real server's error reply
// would.
TEST_F(FaultProxyTest, KeepsOneClientConnectionAcrossRequestsAndAnswers)
{
    ASSERT_TRUE(direct("PUT", QStringLiteral("alive"), "alive").ok());
    proxy.failNext(FaultProxy::match("PUT"), 1, 500);
    // Keeps connections open and reuses them, which is what makes the count at the end meaningful.
    QNetworkAccessManager manager;
    const QUrl url(proxy.url() + object(QStringLiteral("alive")));
    const auto send = [&](const QByteArray &verb, const QByteArray &body) {
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
        std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(request, verb, body));
        // Runs the event loop while waiting, without which the reply would never finish; gives up
        // after 10 seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 10000));
        return std::make_pair(
            reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll());
    };
    EXPECT_EQ(send("GET", {}), std::make_pair(200, QByteArray("alive")));
    // The proxy has to read all 20000 body bytes although it answers by itself. Left on the
    // connection, they would be taken for the start of the next request.
    EXPECT_EQ(send("PUT", pattern(20000)).first, 500);
    EXPECT_EQ(send("GET", {}), std::make_pair(200, QByteArray("alive")));
    // A proxy that closed after its own answer would have forced a second connection.
    EXPECT_EQ(proxy.connectionCount(), 1);
}

// This peer checks signatures, so a change by the proxy to anything that was signed would turn the
// requests into errors.
TEST(FaultProxySwiftTest, ForwardsBytesUnchangedSoSignaturesHold)
{
    SwiftS3Peer &peer = SwiftS3Peer::shared();
    FaultProxy proxy(peer);
    EXPECT_EQ(proxy.access().accessKey, peer.accessKey());
    const QString bucket = peer.createUniqueBucket(QStringLiteral("via-proxy"));
    const QByteArray data = pattern(100000);

    const ProcessResult put = runAws(proxy.access(),
        { QStringLiteral("s3api"), QStringLiteral("put-object"), QStringLiteral("--bucket"), bucket,
            QStringLiteral("--key"), QStringLiteral("odd key+/x"), QStringLiteral("--body"),
            tempFileWith(data) });
    ASSERT_EQ(put.exitCode, 0) << describe(put);
    // Names the key "odd key+/x" with the space as %20 and the plus as %2B, since a bare plus can
    // be read as a space.
    const S3Reply get
        = s3Request(proxy.access(), "GET", QLatin1Char('/') + bucket + QStringLiteral("/odd%20key%2B/x"));
    ASSERT_TRUE(get.ok()) << describe(get);
    EXPECT_EQ(get.body, data);
    // Only the object's upload: the bucket was created on the peer directly, past the proxy.
    EXPECT_EQ(proxy.count("PUT", "/" + bucket.toUtf8()), 1);

    // Over 1 MiB libcurl asks for 100 Continue first; the peer's interim answer must
    // come through before the body goes out.
    const QByteArray large = pattern(1536 * 1024);
    const QString largeKey = QLatin1Char('/') + bucket + QStringLiteral("/large");
    const S3Reply put2 = s3Request(proxy.access(), "PUT", largeKey, large);
    ASSERT_TRUE(put2.ok()) << describe(put2);
    // Makes sure that the 100 Continue path was really taken; without this header the test would
    // pass and prove nothing about it.
    EXPECT_EQ(proxy.requests().last().header("Expect"), "100-continue");
    EXPECT_EQ(s3Request(peer.access(), "GET", largeKey).body, large);

    proxy.failNext(FaultProxy::match("PUT"), 1, 503);
    // 1200 KiB is again above the 1 MiB limit, so the proxy has to refuse an upload that may still
    // be waiting for its 100 Continue.
    const S3Reply refused = s3Request(proxy.access(), "PUT", largeKey, pattern(1200 * 1024));
    EXPECT_EQ(refused.status, 503) << describe(refused);
    // Still the first content: the refused upload did not overwrite it.
    EXPECT_EQ(s3Request(peer.access(), "GET", largeKey).body, large);

    // Swift drops an upload whose connection is cut (s3rver may keep the bytes it got).
    proxy.cutAfterBytes(50000);
    // Only 50000 of the 100000 bytes get through. The key is a new one, so the 404 below can only
    // mean that nothing was stored.
    const S3Reply cut = s3Request(proxy.access(), "PUT", largeKey + QStringLiteral("-cut"), data);
    EXPECT_NE(cut.curlCode, 0) << describe(cut);
    EXPECT_EQ(s3Request(peer.access(), "HEAD", largeKey + QStringLiteral("-cut")).status, 404);
}

// An upstream that answers every request with one canned chunked reply, for the
// framing no peer is sure to use.
TEST(FaultProxyFramingTest, RelaysAndCutsChunkedReplies)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The port is still 0, so the system picks a free one, and getsockname below reads back which.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 8), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len), 0);
    // Two chunks, "hello" (5 bytes) and ", world" (7 bytes, with a chunk extension), then the
    // closing zero chunk with a trailer. A client that decodes this correctly gets "hello, world".
    const QByteArray reply = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                             "5\r\nhello\r\n7;ext=1\r\n, world\r\n0\r\nX-Trailer: t\r\n\r\n";
    std::thread upstream([&] {
        // One connection for each of the two requests below; after that the thread ends by itself.
        for (int served = 0; served < 2; ++served) {
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0)
                return;
            QByteArray request;
            char buffer[4096];
            // A GET has no body, so the blank line ends the request.
            while (!request.contains("\r\n\r\n")) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, n);
            }
            ::send(fd, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
            ::shutdown(fd, SHUT_WR);
            // Reads until the other side closes. Closing with unread input could reset the
            // connection and destroy a reply still on its way.
            while (::recv(fd, buffer, sizeof buffer, 0) > 0) { }
            ::close(fd);
        }
    });

    {
        // The inner block destroys the proxy before the thread is joined, because the thread's
        // last read ends only when the far side closes.
        FaultProxy proxy(ntohs(addr.sin_port));
        const S3Access plain { proxy.url(), {}, {}, {} };
        const S3Reply whole = s3Request(plain, "GET", QStringLiteral("/chunks"));
        // EXPECT rather than ASSERT: returning early would destroy a thread that is still
        // joinable, which ends the whole test binary.
        EXPECT_TRUE(whole.ok()) << describe(whole);
        EXPECT_EQ(whole.body, "hello, world");

        // The budget counts the framing: "5\r\nhello\r\n" is 10 bytes, then "7;e" of the next.
        proxy.cutAfterBytes(13, FaultProxy::Direction::Download);
        const S3Reply cut = s3Request(plain, "GET", QStringLiteral("/chunks"));
        EXPECT_NE(cut.curlCode, 0);
        // The first chunk is complete, but the size line of the second is not, so none of its data
        // counts.
        EXPECT_EQ(cut.body, "hello");
        EXPECT_EQ(proxy.count(FaultProxy::Outcome::Cut), 1);
    }
    ::shutdown(listener, SHUT_RDWR);
    // Shutting down the listener first wakes a thread still waiting in accept, so the join also
    // returns when a request never came.
    upstream.join();
    ::close(listener);
}
