// The decrypting streaming proxy against nginx as the storage: curl with many ranges compared
// against the plaintext, ffprobe and mpv playing and seeking a video, and the guards that keep it
// to our own players.
#include "media_fixture.h"

#include "core/network/redaction.h"
#include "crypto/content_format.h"
#include "crypto/encodings.h"
#include "media/local_streaming_proxy.h"
#include "media/streaming_proxy_slot.h"
#include "media/streaming_range.h"
#include "media/streaming_url.h"
#include "support/peer_process.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Runs the streaming proxy end to end: encrypted objects lie on a local nginx, curl and real
// players read them through the proxy, and the answers are compared with the plaintext. A test
// gets its proxy URL from prepareStreamingUrl, mostly by way of proxyUrl, or builds one from parts
// to reach the refusals. The site and the proxy are shared by the whole suite, so a test that
// changes the proxy must put it back, and one that adds objects uses new names. Offsets are
// counted in plaintext blocks of this size.
constexpr qsizetype kBlock = 65536;

class StreamingProxyTest : public ::testing::Test
{
protected:
    // Runs once for the suite, since starting nginx and encrypting the objects for each test would
    // be wasteful. The last argument of randomBytes differs per object, so that mixing up two
    // objects would show in the comparison.
    static void SetUpTestSuite()
    {
        site = new EncryptedMediaSite;
        // Sizes with a short last block and with a full one (the V2 footer right after a block).
        site->addV1(QStringLiteral("v1.dat"), randomBytes(3 * kBlock + 1000, 1));
        site->addV1(QStringLiteral("v1-full.dat"), randomBytes(2 * kBlock, 2));
        site->addV2(QStringLiteral("v2.dat"), randomBytes(3 * kBlock + 777, 3));
        site->addV2(QStringLiteral("v2-full.dat"), randomBytes(4 * kBlock, 4));
        site->addPlain(QStringLiteral("plain.dat"), randomBytes(5000, 5));
        // The port has to be set before the next line, which reads it back to open the proxy
        // there.
        setStreamingProxyPort(freePort());
        proxy = new LocalStreamingProxy(site->profile, streamingProxyPort());
    }
    static void TearDownTestSuite()
    {
        // Taken down in the reverse order of creation: the proxy goes first, while the storage it
        // forwards to still exists.
        delete proxy;
        delete site;
    }

    // The unencrypted bytes of an object, which the site keeps under plain/ beside the encrypted
    // ones that nginx serves. This is what decrypted answers are compared with.
    static QByteArray plain(const QString &name)
    {
        return readFile(site->root + QStringLiteral("/plain/") + name);
    }
    // Takes the storage URL of an encrypted object and gives the URL a player would open. An
    // unencrypted object fails the check here, because its prepared URL would bypass the proxy and
    // the test would prove nothing about it.
    static QString proxyUrl(const QString &objectUrl)
    {
        const StreamingUrl prepared = prepareStreamingUrl(site->profile, objectUrl);
        EXPECT_TRUE(prepared.isEncryptedStream);
        return prepared.url;
    }

    static inline EncryptedMediaSite *site = nullptr;
    static inline LocalStreamingProxy *proxy = nullptr;
};

// Asks for one range and checks status, headers and body against the plaintext. The start must lie
// inside the object, while the end may be absent or past it. A failed status check leaves this
// helper but not the calling test, so the caller goes on to its next range.
void expectRange(const QString &url, const QByteArray &plain, qint64 start, std::optional<qint64> end)
{
    const QString spec = QString::number(start) + u'-' + (end ? QString::number(*end) : QString());
    const CurlAnswer answer = curlGet(url, { QStringLiteral("-r"), spec });
    // HTTP range ends are inclusive and are clamped to the last byte. For 197608 bytes, a request
    // for 197598-202608 must be answered as 197598-197607, which is 10 bytes.
    const qint64 last = std::min<qint64>(end.value_or(plain.size() - 1), plain.size() - 1);
    ASSERT_EQ(answer.status, 206) << spec.toStdString();
    EXPECT_EQ(answer.header("content-range"),
        "bytes " + QByteArray::number(start) + '-' + QByteArray::number(last) + '/'
            + QByteArray::number(plain.size()))
        << spec.toStdString();
    EXPECT_EQ(answer.header("content-length").toLongLong(), last - start + 1) << spec.toStdString();
    EXPECT_TRUE(answer.body == plain.mid(start, last - start + 1)) << "range " << spec.toStdString();
}

} // namespace

TEST_F(StreamingProxyTest, RandomAndEdgeRangesDecryptExactly)
{
    // The fixed seed gives the same ranges on every run, so a failing one can be repeated.
    QRandomGenerator random(42);
    for (const QString &name : { QStringLiteral("v1.dat"), QStringLiteral("v1-full.dat"),
             QStringLiteral("v2.dat"), QStringLiteral("v2-full.dat") }) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = plain(name);
        const qint64 size = bytes.size();
        const QString url = proxyUrl(site->objectUrl(name));
        // Block edges, the last block and past the end (clamped).
        const std::pair<qint64, std::optional<qint64>> edges[] = { { 0, std::nullopt }, { 0, 65535 },
            { 0, 65536 }, { 65535, 65537 }, { 65536, 65536 }, { 65537, 2 * 65536 }, { 65535, std::nullopt },
            { size - 1, std::nullopt }, { size - 1000, size - 1 }, { size - 10, size + 5000 },
            { (size - 1) / kBlock * kBlock, std::nullopt } };
        // The last pair starts at the last block, found from size - 1 rather than size. For 131072
        // bytes, 131071 / 65536 is 1 and the start is 65536; dividing the size itself would give
        // 131072, which is already past the end.
        for (const auto &[start, end] : edges)
            expectRange(url, bytes, start, end);
        for (int i = 0; i < 12; ++i) {
            // bounded leaves out its upper limit, so the start is at most size - 1 and the closed
            // end below stays between the start and the last byte. These ranges therefore need no
            // clamping.
            const qint64 start = random.bounded(size);
            const bool closed = random.bounded(2) == 1;
            const std::optional<qint64> end
                = closed ? std::optional<qint64>(start + random.bounded(size - start)) : std::nullopt;
            expectRange(url, bytes, start, end);
        }
        // Without a range: 200 with the whole plaintext and no content-range.
        const CurlAnswer whole = curlGet(url);
        EXPECT_EQ(whole.status, 200);
        EXPECT_TRUE(whole.header("content-range").isEmpty());
        EXPECT_EQ(whole.header("content-length").toLongLong(), size);
        EXPECT_TRUE(whole.body == bytes);
        // A start at or past the end cannot be served.
        const CurlAnswer beyond = curlGet(url, { QStringLiteral("-r"), QString::number(size) + u'-' });
        // The first offset after the last byte is the smallest start that must fail. The answer
        // still names the plaintext size, from which a client can correct its request.
        EXPECT_EQ(beyond.status, 416);
        EXPECT_EQ(beyond.header("content-range"), "bytes */" + QByteArray::number(size));
        // HEAD tells the plaintext size without a body.
        const CurlAnswer head = curlGet(url, { QStringLiteral("-I") });
        // With -I curl sends a HEAD request, so the length has to come from the header alone.
        EXPECT_EQ(head.status, 200);
        EXPECT_EQ(head.header("content-length").toLongLong(), size);
    }
}

TEST_F(StreamingProxyTest, EveryRangeShapeAtEveryLastBlockSize)
{
    // Last blocks around the V2 footer (33 bytes) and the block's tag (16 bytes): 65504 + 33 = 65537.
    for (const qint64 lastBlock : { 1, 777, 65503, 65504, 65535, 65536 }) {
        for (const bool v2 : { false, true }) {
            const QString name = QStringLiteral("last-%1-%2.dat").arg(lastBlock).arg(v2 ? "v2" : "v1");
            SCOPED_TRACE(name.toStdString());
            // Two full blocks come before the last one, so the ranges can start before it, at its
            // edge or inside it. The second argument keeps the V1 and V2 contents of one size
            // apart.
            const QByteArray bytes = randomBytes(2 * kBlock + lastBlock, quint32(lastBlock) + (v2 ? 7 : 0));
            v2 ? site->addV2(name, bytes) : site->addV1(name, bytes);
            const QString url = proxyUrl(site->objectUrl(name));
            const qint64 size = bytes.size();
            const qint64 last = size - 1;
            // Offset 131072, the first byte of the last block. With a last block of 1 byte it is
            // also the object's last offset, so several of the shapes below fall together.
            const qint64 lastStart = 2 * kBlock;
            const std::pair<qint64, std::optional<qint64>> shapes[] = { { 0, std::nullopt }, { 0, last },
                { 0, last + 1 }, { last, std::nullopt }, { last, last }, { last, last + 1 },
                { last, last + 70000 }, { lastStart, std::nullopt }, { lastStart, last },
                { lastStart, lastStart + 40000 }, { lastStart - 1, lastStart }, { lastStart - 10, last - 1 },
                { 5, lastStart - 1 }, { kBlock, 2 * kBlock - 1 }, { 100, 199 }, { last - 1, 9 * kBlock } };
            // The shapes pair starts before, at and inside the last block with ends just short of,
            // on and past the last byte. Those past it must be clamped, such as last + 70000,
            // which lies more than a whole block beyond.
            for (const auto &[start, end] : shapes)
                expectRange(url, bytes, start, end);
            const CurlAnswer whole = curlGet(url);
            EXPECT_EQ(whole.status, 200);
            EXPECT_TRUE(whole.body == bytes);
        }
    }
}

TEST_F(StreamingProxyTest, UpstreamIgnoringRangeStillGivesTheAskedBytes)
{
    for (const QString &name : { QStringLiteral("v1.dat"), QStringLiteral("v2.dat") }) {
        const QByteArray bytes = plain(name);
        const QString url = proxyUrl(site->objectUrl(QStringLiteral("norange/") + name));
        // Bytes 70000 to 70099 lie inside the second block. As the storage sends the object from
        // its beginning, the proxy has to drop the header and the first block before it decrypts.
        expectRange(url, bytes, 70000, 70000 + 99);
        // Three bytes across a block edge: the last one of the first block and two of the second.
        expectRange(url, bytes, 65535, 65537);
        expectRange(url, bytes, 2 * 65536 + 5, std::nullopt);
    }
}

TEST_F(StreamingProxyTest, ErrorStatusesArePassedOnWithoutBytes)
{
    // A proxy URL made for an object that the storage now refuses.
    StreamingUrlParts parts;
    // The URL is built from its parts because prepareStreamingUrl probes the object and would
    // throw on the refusal, as checked further down. The nonce is mere filler: no content arrives
    // that it would have to decrypt.
    parts.objectUrl = site->objectUrl(QStringLiteral("denied/v1.dat"));
    parts.nonce = QByteArray(kNonceSizeV1, 'n');
    parts.key = site->dataKey;
    const QString url = buildStreamingProxyUrl(parts);
    const CurlAnswer denied = curlGet(url, { QStringLiteral("-r"), QStringLiteral("0-") });
    EXPECT_EQ(denied.status, 403);
    EXPECT_TRUE(denied.body.isEmpty());
    // The probe of an error answer is an error, not a stream of raw bytes.
    EXPECT_THROW(prepareStreamingUrl(site->profile, site->objectUrl(QStringLiteral("denied/v1.dat"))),
        StreamingProxyError);
    // A missing object fails the probe in the same way as a refused one.
    EXPECT_THROW(prepareStreamingUrl(site->profile, site->objectUrl(QStringLiteral("missing/v1.dat"))),
        StreamingProxyError);
    // An unencrypted object plays from its own URL.
    const StreamingUrl plainObject
        = prepareStreamingUrl(site->profile, site->objectUrl(QStringLiteral("plain.dat")));
    EXPECT_FALSE(plainObject.isEncryptedStream);
    EXPECT_EQ(plainObject.url, site->objectUrl(QStringLiteral("plain.dat")));
}

TEST_F(StreamingProxyTest, ServesOnlyOurOwnPlayers)
{
    // A working URL, so the refusals below come from what is changed in the request and not from
    // the stream.
    const QString url = proxyUrl(site->objectUrl(QStringLiteral("v2.dat")));
    // The URL names the stream only: no object URL, nonce or key in it.
    const QUrl parsed(url);
    EXPECT_FALSE(parsed.hasQuery()) << url.toStdString();
    EXPECT_FALSE(url.contains(QStringLiteral("v2.dat")));
    EXPECT_FALSE(url.contains(base64UrlEncode(site->dataKey)));
    EXPECT_TRUE(isStreamingProxyUrl(url));
    // An unknown or changed token, or none.
    QString wrong = url;
    // Swaps the last character for another one whatever it was, so the token keeps its length but
    // differs.
    wrong[wrong.size() - 1] = wrong.back() == u'0' ? u'1' : u'0';
    EXPECT_EQ(curlGet(wrong).status, 404);
    // The path is right but the token is empty, which is answered like an unknown one.
    EXPECT_EQ(curlGet(QStringLiteral("http://127.0.0.1:%1/stream/").arg(proxy->port())).status, 404);
    // Passing the object URL, nonce and key in the query opens nothing: a stream is reached by its
    // token alone.
    EXPECT_EQ(curlGet(QStringLiteral("http://127.0.0.1:%1/?apiurl=%2&nonce=AA&key=AA")
                          .arg(proxy->port())
                          .arg(QString::fromLatin1(
                              QUrl::toPercentEncoding(site->objectUrl(QStringLiteral("v1.dat"))))))
                  .status,
        404);
    // A web page's request, or another method.
    EXPECT_EQ(
        curlGet(url, { QStringLiteral("-H"), QStringLiteral("Origin: http://evil.example") }).status, 403);
    EXPECT_EQ(curlGet(url,
                  { QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("-d"), QStringLiteral("x") })
                  .status,
        405);
    EXPECT_EQ(curlGet(url,
                  { QStringLiteral("-X"), QStringLiteral("PUT"), QStringLiteral("-d"), QStringLiteral("x") })
                  .status,
        405);
    // Another server than the profile's storage: not an open relay.
    NginxPeer other(site->root);
    // The second nginx serves the same files, so the probe succeeds and a stream URL is made.
    // Nothing but the server differs from the profile's storage, and the refusal comes when the
    // stream is fetched.
    const StreamingUrl foreign
        = prepareStreamingUrl(site->profile, other.url() + QStringLiteral("media/v2.dat"));
    EXPECT_EQ(curlGet(foreign.url).status, 403);
    // A suffix range is not served.
    EXPECT_EQ(curlGet(url, { QStringLiteral("-r"), QStringLiteral("-100") }).status, 500);
}

TEST_F(StreamingProxyTest, ForwardsOnlyIntoTheProfilesOwnBucket)
{
    // The same path-style endpoint holds another bucket with an object the keys would open.
    const QByteArray bytes = plain(QStringLiteral("v1.dat"));
    // The copy is byte for byte the encrypted object of the media bucket, so the profile's key and
    // the nonce would decrypt it. What keeps it closed is the check of the URL.
    QDir().mkpath(site->root + QStringLiteral("/other"));
    ASSERT_TRUE(QFile::copy(
        site->root + QStringLiteral("/media/v1.dat"), site->root + QStringLiteral("/other/v1.dat")));
    StreamingUrlParts parts;
    parts.objectUrl = site->nginx->url() + QStringLiteral("other/v1.dat");
    const QByteArray head = readFile(site->root + QStringLiteral("/media/v1.dat")).left(contentHeaderSizeV1);
    // The real nonce, which follows the magic bytes in the header. With filler here, the requests
    // below could fail for a reason other than the bucket.
    parts.nonce = head.mid(kMagicSize, kNonceSizeV1);
    parts.key = site->dataKey;
    EXPECT_EQ(curlGet(buildStreamingProxyUrl(parts)).status, 403);
    // Starts inside the right bucket and climbs out of it by a dot segment, so comparing the
    // beginning of the path would not be enough.
    parts.objectUrl = site->objectUrl(QStringLiteral("../other/v1.dat"));
    EXPECT_EQ(curlGet(buildStreamingProxyUrl(parts)).status, 403);
    // The same nonce and key now give the plaintext, which shows that the two refusals above were
    // due to the URL.
    parts.objectUrl = site->objectUrl(QStringLiteral("v1.dat"));
    EXPECT_EQ(curlGet(buildStreamingProxyUrl(parts)).body, bytes);

    // A copy, as the endpoint is changed below and the other tests still need the site's own
    // profile.
    StorageProfile profile = site->profile;
    // The bucket has to match as a whole path segment followed by an object, so /mediax and a bare
    // /media are refused. Dot segments are refused in plain and percent-encoded form, even in
    // /media/./a.mp4, which would stay inside the bucket.
    const struct
    {
        const char *url;
        bool allowed;
    } cases[] = {
        { "/media/a.mp4", true },
        { "/media/dir/a%20b.mp4", true },
        { "/other/a.mp4", false },
        { "/mediax/a.mp4", false },
        { "/media", false },
        { "/", false },
        { "/media/../other/a.mp4", false },
        { "/media/%2E%2E/other/a.mp4", false },
        { "/media/./a.mp4", false },
    };
    // The server's URL ends in a slash and the paths begin with one, so one of the two is cut off.
    for (const auto &c : cases)
        EXPECT_EQ(isProfileStorageUrl(profile, QUrl(site->nginx->url().chopped(1) + QLatin1String(c.url))),
            c.allowed)
            << c.url;
    // A virtual-hosted bucket is its own host.
    profile.endpoint = QStringLiteral("https://s3.example.com");
    EXPECT_TRUE(isProfileStorageUrl(profile, QUrl(QStringLiteral("https://media.s3.example.com/a.mp4"))));
    EXPECT_FALSE(isProfileStorageUrl(profile, QUrl(QStringLiteral("https://other.s3.example.com/a.mp4"))));
    // The bucket's name belongs in the host for this endpoint, so the bare endpoint host with
    // another bucket in the path is refused.
    EXPECT_FALSE(isProfileStorageUrl(profile, QUrl(QStringLiteral("https://s3.example.com/other/a.mp4"))));
}

TEST_F(StreamingProxyTest, IdleAndSlowClientsNeitherBlockAPlayerNorStay)
{
    ProxyConnectionLimits limits;
    // Short enough that the stalled clients are dropped while the test runs. The 24 sockets of the
    // script exceed both the pending and the total limit set below.
    limits.headerTimeout = std::chrono::milliseconds(300);
    limits.maxPending = 3;
    limits.maxConnections = 12;
    // A proxy of its own on another port, so that the tight limits do not touch the shared one.
    LocalStreamingProxy limited(site->profile, freePort(), true, limits);
    // More clients than any fixed worker pool has threads, that never finish their headers: four
    // silent, twenty dripping a byte at a time (each byte would restart a plain read time-out).
    const char script[] = R"(
import select, socket, sys, time
port = int(sys.argv[1])
socks = [socket.create_connection(('127.0.0.1', port)) for _ in range(24)]
print('open', flush=True)
head = b'GET /stream/0123456789abcdef HTTP/1.1\r\nHost: x\r\n'
open_socks = list(socks)
sent = 0
deadline = time.monotonic() + 60
while open_socks and time.monotonic() < deadline:
    for s in list(open_socks[4:]):
        try:
            s.send(head[sent % len(head):sent % len(head) + 1])
        except OSError:
            open_socks.remove(s)
    sent += 1
    readable, _, _ = select.select(open_socks, [], [], 0.05)
    for s in readable:
        try:
            data = s.recv(4096)
        except OSError:
            data = b''
        if not data:
            open_socks.remove(s)
print('closed' if not open_socks else 'still open %d' % len(open_socks), flush=True)
)";
    QProcess slow;
    slow.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"), QString::fromLatin1(script), QString::number(limited.port()) });
    QByteArray said;
    // Waits until the script has opened its sockets, so that the player's reads below really
    // compete with them. The loop also ends when the script exits or stays quiet for 20 seconds,
    // and the assertion after it then reports the failure.
    while (!said.contains("open") && slow.waitForReadyRead(20000))
        said += slow.readAllStandardOutput();
    ASSERT_TRUE(said.contains("open")) << slow.readAllStandardError().toStdString();

    // A player's read beside them is served in full.
    const QByteArray bytes = plain(QStringLiteral("v1.dat"));
    // The URL is made for the shared proxy and then moved to the other port. The token still works
    // there, so the two proxies in this process know the same streams.
    const QString url
        = streamingUrlOnPort(proxyUrl(site->objectUrl(QStringLiteral("v1.dat"))), limited.port());
    expectRange(url, bytes, 70000, 200000);
    expectRange(url, bytes, 0, std::nullopt);

    // And every one of them is closed by the proxy, none left holding a connection.
    ASSERT_TRUE(slow.waitForFinished(60000));
    // The script ends with "closed" when the proxy has dropped all its sockets, or else with
    // "still open" and a count, which does not contain the word looked for.
    said += slow.readAllStandardOutput();
    EXPECT_TRUE(said.contains("closed")) << said.toStdString() << slow.readAllStandardError().toStdString();
    // Shows that the proxy still serves after it has dropped the stalled clients.
    expectRange(url, bytes, 5, 9);
}

TEST_F(StreamingProxyTest, FollowsTheProfileAndRefusesTheOldOnesStorage)
{
    const QString url = proxyUrl(site->objectUrl(QStringLiteral("v1.dat")));
    StorageProfile other = site->profile;
    // Only the endpoint changes. The token stays known, but its object URL no longer belongs to
    // the profile, so the answer is 403 and not 404.
    other.endpoint = QStringLiteral("http://127.0.0.1:1");
    proxy->setProfile(other);
    EXPECT_EQ(curlGet(url).status, 403);
    // Puts the shared proxy back for the other tests. The same URL works again, so changing the
    // profile does not discard the streams already made.
    proxy->setProfile(site->profile);
    EXPECT_EQ(curlGet(url, { QStringLiteral("-r"), QStringLiteral("0-9") }).status, 206);
}

TEST_F(StreamingProxyTest, ListensOnLoopbackOnlyAndReportsATakenPort)
{
    const ProcessResult ss = runProcess(QStringLiteral("ss"), { QStringLiteral("-ltnH") });
    // With the colon in front and a space behind, port 1234 does not match 51234 or 12345 in the
    // listing.
    const QByteArray port = ':' + QByteArray::number(proxy->port());
    QList<QByteArray> lines;
    for (const QByteArray &line : ss.out.split('\n'))
        if (line.contains(port + ' '))
            lines.append(line.simplified());
    // One line means one listening socket; a second one for IPv6 or another address would add a
    // line.
    ASSERT_EQ(lines.size(), 1) << ss.out.toStdString();
    EXPECT_TRUE(lines[0].contains("127.0.0.1" + port)) << lines[0].toStdString();

    QTcpServer squatter;
    // Port 0 lets the system pick a free port, which stays taken for as long as this server lives.
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
    try {
        LocalStreamingProxy second(site->profile, squatter.serverPort());
        FAIL() << "a taken port must fail";
    } catch (const StreamingProxyError &error) {
        // The message has to name the port, so that the user can tell which one is taken.
        EXPECT_TRUE(error.message().contains(QString::number(squatter.serverPort())));
        EXPECT_TRUE(error.message().contains(QStringLiteral("in use by another program")));
    }
}

TEST_F(StreamingProxyTest, LogTextsNeverShowTheUrlsKeyOrToken)
{
    const QString url = proxyUrl(site->objectUrl(QStringLiteral("v2.dat")));
    // The token is the last segment of the path, and whoever has it can read the stream. That is
    // why it must be kept out of logs.
    const QString token = QUrl(url).path().section(u'/', -1);
    ASSERT_GE(token.size(), 32);
    // The URL is tried alone and inside a sentence, as log texts hold both forms.
    for (const QString &text : { redactStreamingUrl(url), redactSecrets(QStringLiteral("Opening ") + url) })
        EXPECT_FALSE(text.contains(token)) << text.toStdString();
}

TEST_F(StreamingProxyTest, KeysWithReservedCharactersReachTheStorageUnchanged)
{
    const QByteArray bytes = randomBytes(70000, 9);
    // The name holds a literal %25. In the URL below it is written %2525, which decodes once to
    // the stored name; a second decoding on the way would ask for "a b+c%d.dat", which does not
    // exist.
    site->addV2(QStringLiteral("a b+c%25d.dat"), bytes);
    const QString url = proxyUrl(site->objectUrl(QStringLiteral("a%20b%2Bc%2525d.dat")));
    expectRange(url, bytes, 10, 65540);
}

TEST_F(StreamingProxyTest, PlayersPlayAndSeekAVideoThroughTheProxy)
{
    const QString dir = makeTempDir(QStringLiteral("video"));
    // Makes six seconds of test picture and tone with a key frame every 25 frames, one per second.
    // ffmpeg puts an MP4's index behind the media data by default, so a player has to jump to the
    // end before it can play.
    const ProcessResult make = runProcess(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
            QStringLiteral("-i"), QStringLiteral("testsrc=duration=6:size=320x240:rate=25"),
            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=440:duration=6"), QStringLiteral("-g"), QStringLiteral("25"),
            QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
            QStringLiteral("ultrafast"), QStringLiteral("-c:a"), QStringLiteral("aac"),
            QStringLiteral("-shortest"), dir + QStringLiteral("/clip.mp4") });
    ASSERT_EQ(make.exitCode, 0) << make.err.toStdString();
    const QByteArray clip = readFile(dir + QStringLiteral("/clip.mp4"));
    site->addV1(QStringLiteral("clip-v1.mp4"), clip);
    site->addV2(QStringLiteral("clip-v2.mp4"), clip);
    for (const QString &name : { QStringLiteral("clip-v1.mp4"), QStringLiteral("clip-v2.mp4") }) {
        SCOPED_TRACE(name.toStdString());
        const QString url = proxyUrl(site->objectUrl(name));
        const ProcessResult probe = runProcess(QStringLiteral("ffprobe"),
            { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), url });
        ASSERT_EQ(probe.exitCode, 0) << probe.err.toStdString();
        // The sound and the picture need not end at the same instant, hence the tolerance.
        EXPECT_NEAR(probe.out.trimmed().toDouble(), 6.0, 0.2);
        // Decoding every frame from a seek point to the end only works on exact bytes.
        const ProcessResult seek = runProcess(QStringLiteral("ffmpeg"),
            { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-xerror"), QStringLiteral("-ss"),
                QStringLiteral("3.5"), QStringLiteral("-i"), url, QStringLiteral("-f"),
                QStringLiteral("null"), QStringLiteral("-") });
        EXPECT_EQ(seek.exitCode, 0) << seek.err.toStdString();
        // mpv runs without screen or sound device and without waiting for real time, so it gets
        // through the rest of the clip quickly. Its exit code is the result.
        const ProcessResult mpv = runProcess(QStringLiteral("mpv"),
            { QStringLiteral("--no-config"), QStringLiteral("--vo=null"), QStringLiteral("--ao=null"),
                QStringLiteral("--ao-null-untimed=yes"), QStringLiteral("--untimed"),
                QStringLiteral("--start=4"), QStringLiteral("--msg-level=all=warn"), url });
        EXPECT_EQ(mpv.exitCode, 0) << mpv.out.toStdString() << mpv.err.toStdString();
    }
}

TEST(StreamingProxySlotTest, StopsWhenNothingHoldsItAndRestartsOnThePort)
{
    const int port = freePort();
    setStreamingProxyPort(port);
    // No stream is requested in this test, so no storage has to answer at this endpoint.
    StorageProfile profile(
        QStringLiteral("b"), QStringLiteral("k"), QStringLiteral("s"), QStringLiteral("http://127.0.0.1:9"));
    auto first = StreamingProxySlot::instance().start(profile);
    EXPECT_TRUE(portAcceptsConnections(quint16(port)));
    // A second start with the proxy running hands out the same one. The extra reference ends with
    // this statement and does not keep the proxy alive.
    EXPECT_EQ(StreamingProxySlot::instance().start(profile), first);
    // A restart stops the old proxy even though first still refers to it, which frees the port for
    // the new one.
    auto second = StreamingProxySlot::instance().restart(profile);
    EXPECT_NE(second, first);
    EXPECT_FALSE(first->isRunning());
    EXPECT_TRUE(second->isRunning());
    // The slot itself does not keep a proxy running: once both references are gone, it reports
    // none and the port is closed.
    first.reset();
    second.reset();
    EXPECT_FALSE(StreamingProxySlot::instance().running());
    EXPECT_FALSE(portAcceptsConnections(quint16(port)));
}
