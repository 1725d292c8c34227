// How requests are addressed, encoded and signed before they leave.
#include "s3/requests/s3_client.h"
#include "s3/replies/s3_errors.h"
#include "s3/requests/s3_requester.h"
#include "s3/requests/sigv4.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

// Builds settings with fixed credentials, so tests differ just in host, scheme and region. Quirks,
// port, path style and proxy keep their defaults until a test sets them on the returned value.
S3ConnectionSettings settingsFor(
    const QString &host, bool tls, std::optional<QString> region = QStringLiteral("us-east-1"))
{
    S3ConnectionSettings settings;
    settings.host = host;
    settings.useSsl = tls;
    settings.accessKey = QStringLiteral("AKID");
    settings.secretKey = QStringLiteral("SECRET");
    settings.region = std::move(region);
    // A frozen clock makes signing repeatable: the presigning test below relies on it to find
    // 20240102 in the credential scope.
    settings.clock = [] { return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), QTimeZone::utc()); };
    return settings;
}

// Signs without sending, so no server is needed and made-up hosts such as "h" work. The state is
// filled by hand instead of through S3Client, which means the port check made when a client is
// constructed does not run here.
S3Request signedRequest(
    const S3ConnectionSettings &settings, const S3RequestTarget &target, const QByteArray &body = {})
{
    auto state = std::make_shared<S3ClientState>();
    state->settings = settings;
    S3SendOptions options;
    options.body = body;
    return S3Requester(state).signS3Request(target, options);
}

// An empty key addresses the bucket itself: with bucket bkt the path becomes /bkt, with no
// trailing slash.
S3RequestTarget objectTarget(const QString &bucket, const QString &key)
{
    S3RequestTarget target;
    target.bucket = bucket;
    target.key = key;
    return target;
}

// Derives the signed path from the path that is actually sent, so a test can compare the two forms
// of one request.
QByteArray canonicalUriOf(const S3Request &request)
{
    return sigV4CanonicalUri(request.path);
}

} // namespace

// The wire path and the canonical path differ on purpose. SigV4 signs a path in which parentheses
// are percent-encoded, while the URL may carry them raw. The space becomes %20 in both forms.
TEST(RequestBuilding, KeysAreSentWithSubDelimitersRawAndSignedEncoded)
{
    const S3Request request = signedRequest(settingsFor(QStringLiteral("minio.example.com"), true),
        objectTarget(QStringLiteral("docs"), QStringLiteral("a b(1).txt")));
    EXPECT_EQ(request.url(), "https://minio.example.com/docs/a%20b(1).txt");
    EXPECT_EQ(canonicalUriOf(request), "/docs/a%20b%281%29.txt");
}

// With the quirk on, the sent path already equals the canonical one. Canonicalising must therefore
// not encode a second time: %28 has to stay %28 and not become %2528.
TEST(RequestBuilding, CubbitGetsSubDelimitersEscapedInTheSentUrl)
{
    S3ConnectionSettings settings = settingsFor(QStringLiteral("s3.cubbit.eu"), true);
    // The quirks are looked up from the full endpoint URL, scheme included, while settings.host
    // holds the bare name.
    settings.quirks = s3QuirksForEndpoint(QStringLiteral("https://s3.cubbit.eu"));
    const S3Request request
        = signedRequest(settings, objectTarget(QStringLiteral("docs"), QStringLiteral("a b(1).txt")));
    EXPECT_EQ(request.url(), "https://s3.cubbit.eu/docs/a%20b%281%29.txt");
    EXPECT_EQ(canonicalUriOf(request), "/docs/a%20b%281%29.txt");
}

// An S3 key is an opaque string, not a file path. Normal URL clean-up would turn /bkt/./a//../b
// into /bkt/a/b, which names another object and no longer matches the signature.
TEST(RequestBuilding, DotSegmentsAndDoubleSlashesStayAsSigned)
{
    const S3Request request = signedRequest(settingsFor(QStringLiteral("127.0.0.1"), false),
        objectTarget(QStringLiteral("bkt"), QStringLiteral("./a//../b")));
    EXPECT_EQ(request.path, "/bkt/./a//../b");
    EXPECT_EQ(canonicalUriOf(request), "/bkt/./a//../b");
}

// The two query forms differ in three ways: a space is + on the wire but %20 when signed, a name
// without a value gains an equals sign when signed, and the signed form is sorted, which puts
// location before prefix.
TEST(RequestBuilding, QuerySpacesGoAsPlusAndSignAsPercent20)
{
    S3RequestTarget target = objectTarget(QStringLiteral("bkt"), {});
    target.query = { { QStringLiteral("prefix"), QStringLiteral("a b") },
        { QStringLiteral("location"), std::nullopt } };
    const S3Request request = signedRequest(settingsFor(QStringLiteral("127.0.0.1"), false), target);
    EXPECT_EQ(request.query, "prefix=a+b&location");
    EXPECT_EQ(sigV4CanonicalQuery(request.query), "location=&prefix=a%20b");
}

// Sorting goes by name and then by value, so b=1 moves ahead of b=2. Both must survive, as
// collecting the parameters in a map with unique names would drop one and break the signature.
TEST(RequestBuilding, RepeatedQueryParametersAreAllSigned)
{
    EXPECT_EQ(sigV4CanonicalQuery("b=2&a=9&b=1"), "a=9&b=1&b=2");
}

TEST(RequestBuilding, ListingQueryKeepsItsWireOrder)
{
    // The order on the wire is the builder's; only the canonical form is sorted.
    S3RequestTarget target = objectTarget(QStringLiteral("bkt"), {});
    // An empty QString still writes its equals sign, giving "prefix=", whereas nullopt gives the
    // bare name, as with location above.
    target.query
        = { { QStringLiteral("prefix"), QString() }, { QStringLiteral("delimiter"), QStringLiteral("/") },
              { QStringLiteral("list-type"), QStringLiteral("2") },
              { QStringLiteral("max-keys"), QStringLiteral("1000") } };
    const S3Request request = signedRequest(settingsFor(QStringLiteral("127.0.0.1"), false), target);
    EXPECT_EQ(request.query, "prefix=&delimiter=%2F&list-type=2&max-keys=1000");
}

// Checks when the bucket moves into the host name and when it stays in the path. The choice
// depends on the host, the scheme, the region and dots in the bucket name together.
TEST(RequestBuilding, AddressingStyle)
{
    struct Row
    {
        QString host;
        bool tls;
        QString region;
        QString bucket;
        QByteArray url;
    };
    // A dotted bucket stays in the path over TLS, because a wildcard certificate covers one label
    // and my.bucket would add two; over plain HTTP it may go into the host. Region eu-west-1
    // switches to the regional host with the bucket in the path, while the unknown region keeps
    // the general host. The Amazon host is matched without regard to case, and minio.local gets
    // path style.
    const QList<Row> rows {
        { QStringLiteral("s3.amazonaws.com"), true, QStringLiteral("us-east-1"), QStringLiteral("my.bucket"),
            "https://s3.amazonaws.com/my.bucket/k" },
        { QStringLiteral("s3.amazonaws.com"), true, QStringLiteral("us-east-1"), QStringLiteral("mybucket"),
            "https://mybucket.s3.amazonaws.com/k" },
        { QStringLiteral("s3.amazonaws.com"), false, QStringLiteral("us-east-1"), QStringLiteral("my.bucket"),
            "http://my.bucket.s3.amazonaws.com/k" },
        { QStringLiteral("s3.amazonaws.com"), true, QStringLiteral("eu-west-1"), QStringLiteral("mybucket"),
            "https://s3.eu-west-1.amazonaws.com/mybucket/k" },
        { QStringLiteral("S3.AmazonAWS.com"), true, QStringLiteral("xx-nowhere-9"),
            QStringLiteral("mybucket"), "https://mybucket.s3.amazonaws.com/k" },
        { QStringLiteral("minio.local"), true, QStringLiteral("us-east-1"), QStringLiteral("mybucket"),
            "https://minio.local/mybucket/k" },
    };
    for (const Row &row : rows) {
        const S3Request request = signedRequest(
            settingsFor(row.host, row.tls, row.region), objectTarget(row.bucket, QStringLiteral("k")));
        EXPECT_EQ(request.url(), row.url) << row.host.toStdString() << " " << row.bucket.toStdString();
        // The host header is part of the signature, so it must equal the authority in the URL,
        // including a bucket that was moved into the host.
        EXPECT_EQ(request.header("host"), request.authority);
    }
}

TEST(RequestBuilding, ForcedPathStyleKeepsTheBucketInThePath)
{
    S3ConnectionSettings settings = settingsFor(QStringLiteral("s3.amazonaws.com"), true);
    settings.forcePathStyle = true;
    EXPECT_EQ(signedRequest(settings, objectTarget(QStringLiteral("mybucket"), QStringLiteral("k"))).url(),
        "https://s3.amazonaws.com/mybucket/k");
}

// The port is part of the signed host value, and HTTP clients leave a default port out of the Host
// header. Over plain HTTP, 80 is therefore dropped and 9000 is kept.
TEST(RequestBuilding, PortIsWrittenOnlyWhenNotTheSchemeDefault)
{
    S3ConnectionSettings settings = settingsFor(QStringLiteral("127.0.0.1"), false);
    settings.port = 80;
    EXPECT_EQ(signedRequest(settings, objectTarget(QStringLiteral("bkt"), {})).url(), "http://127.0.0.1/bkt");
    settings.port = 9000;
    EXPECT_EQ(
        signedRequest(settings, objectTarget(QStringLiteral("bkt"), {})).url(), "http://127.0.0.1:9000/bkt");
    // From here on the S3Client constructor is tested, since that is where the port range is
    // checked. Zero is accepted.
    settings.port = 0;
    EXPECT_NO_THROW(S3Client { settings });
    settings.port = 70000;
    // A try block instead of EXPECT_THROW, because both texts matter: message() is the bare
    // sentence and what() puts "Error: " in front of it.
    try {
        S3Client client(settings);
        FAIL() << "a port of 70000 was accepted";
    } catch (const S3InvalidPortError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Invalid port number [70000]"));
        EXPECT_STREQ(error.what(), "Error: Invalid port number [70000]");
    }
}

// The body hash needs two conditions, plain HTTP and a set of keys. Take either away and the
// header says UNSIGNED-PAYLOAD.
TEST(RequestBuilding, PayloadIsHashedOnlyOverPlainHttpWithKeys)
{
    const QByteArray body = "<x/>";
    const S3RequestTarget target = objectTarget(QStringLiteral("bkt"), QStringLiteral("k"));
    EXPECT_EQ(
        signedRequest(settingsFor(QStringLiteral("h"), false), target, body).header("x-amz-content-sha256"),
        sha256Hex(body));
    EXPECT_EQ(
        signedRequest(settingsFor(QStringLiteral("h"), true), target, body).header("x-amz-content-sha256"),
        "UNSIGNED-PAYLOAD");
    // Clearing both keys does not switch signing off. The authorization header is still written
    // with an empty key id, so the slash follows Credential= directly.
    S3ConnectionSettings anonymous = settingsFor(QStringLiteral("h"), false);
    anonymous.accessKey.clear();
    anonymous.secretKey.clear();
    const S3Request request = signedRequest(anonymous, target, body);
    EXPECT_EQ(request.header("x-amz-content-sha256"), "UNSIGNED-PAYLOAD");
    EXPECT_TRUE(request.header("authorization").startsWith("AWS4-HMAC-SHA256 Credential=/"));
}

TEST(RequestBuilding, SignedHeadersAreLowerCasedSortedAndSkipTransportHeaders)
{
    S3RequestTarget target = objectTarget(QStringLiteral("bkt"), QStringLiteral("k"));
    // The names come in mixed case and out of order. Content-Type and User-Agent must be missing
    // from the signed list, and so must the content-length the requester adds itself, while
    // Content-MD5 is signed.
    target.headers = { { "Content-MD5", "abc==" }, { "Content-Type", "text/plain" }, { "X-Amz-Meta-B", "2" },
        { "x-amz-meta-a", "1" }, { "User-Agent", "ua" } };
    const S3Request request = signedRequest(settingsFor(QStringLiteral("h"), true), target, "body");
    EXPECT_EQ(request.header("content-length"), "4");
    // The text is anchored at both ends: SignedHeaders= fixes the first name and the closing comma
    // the last, so one extra signed header makes the match fail.
    EXPECT_TRUE(
        request.header("authorization")
            .contains(
                "SignedHeaders=content-md5;host;x-amz-content-sha256;x-amz-date;x-amz-meta-a;x-amz-meta-b,"))
        << request.header("authorization").toStdString();
}

// The proxy receives the whole target URL as its apiurl parameter. The & between cors and a=1 is
// written as %26; left raw, it would end apiurl and hand a=1 to the proxy.
TEST(RequestBuilding, CorsProxyWrapsTheSignedUrl)
{
    S3ConnectionSettings settings = settingsFor(QStringLiteral("s3.example.com"), true);
    settings.corsProxyPrefix = QStringLiteral("https://proxy.example/api/corsproxy?apiurl=");
    S3RequestTarget target = objectTarget(QStringLiteral("bkt"), {});
    // The raw query goes ahead of the structured pairs, hence cors before a=1.
    target.rawQuery = QStringLiteral("cors");
    target.query = { { QStringLiteral("a"), QStringLiteral("1") } };
    const S3Request request = signedRequest(settings, target);
    EXPECT_EQ(
        request.url(), "https://proxy.example/api/corsproxy?apiurl=https://s3.example.com/bkt?cors%26a=1");
}

TEST(RequestBuilding, BucketNameRules)
{
    for (const QString &bad : { QStringLiteral("ab"), QString(64, QLatin1Char('a')), QStringLiteral("a..b"),
             QStringLiteral("x1.2.3.4y"), QStringLiteral("-abc"), QStringLiteral("Abc"),
             QStringLiteral("abc-") }) {
        EXPECT_THROW(checkBucketName(bad), S3InvalidBucketNameError) << bad.toStdString();
    }
    for (const QString &good :
        { QStringLiteral("abc"), QString(63, QLatin1Char('a')), QStringLiteral("my.bucket-1") })
        EXPECT_NO_THROW(checkBucketName(good)) << good.toStdString();
    // The loop above already requires "ab" to throw, so this block looks at the message alone.
    try {
        checkBucketName(QStringLiteral("ab"));
    } catch (const S3InvalidBucketNameError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Invalid bucket name: ab"));
    }
}

TEST(RequestBuilding, KeyAndPrefixLengthsCountUtf8Bytes)
{
    // An empty key is refused, whereas an empty prefix further down is valid, since a listing may
    // cover the whole bucket. Both share the upper limit of 1024 bytes.
    EXPECT_THROW(checkObjectName(QString()), S3InvalidObjectNameError);
    EXPECT_NO_THROW(checkObjectName(QString(1024, QLatin1Char('k'))));
    EXPECT_THROW(checkObjectName(QString(1025, QLatin1Char('k'))), S3InvalidObjectNameError);
    // 600 characters of two bytes each: within 1024 characters but over 1024 bytes.
    EXPECT_THROW(checkObjectName(QString(600, QChar(0x00e9))), S3InvalidObjectNameError);
    EXPECT_NO_THROW(checkPrefixLength(QString()));
    EXPECT_THROW(checkPrefixLength(QString(1025, QLatin1Char('p'))), S3InvalidPrefixError);
}

// The signature is computed over the other query parameters, so it can be appended only after they
// are complete.
TEST(Presigning, VersionComesFirstAndSignatureLast)
{
    S3Client client(settingsFor(QStringLiteral("127.0.0.1"), false));
    const QByteArray url
        = client.presignGetUrl(QStringLiteral("bkt"), QStringLiteral("a b"), 600, {}, QStringLiteral("v1"));
    EXPECT_TRUE(url.startsWith(
        "http://127.0.0.1/bkt/"
        "a%20b?versionId=v1&X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Credential=AKID%2F20240102"))
        << url.toStdString();
    // A plain GET signs just the host, so whoever opens the link needs no special headers.
    EXPECT_TRUE(url.contains("&X-Amz-Expires=600&X-Amz-SignedHeaders=host&X-Amz-Signature="));
}

// The lifetime must be above zero and below 604800 seconds, which is seven days. The bound itself
// is refused: 604799 passes and 604800 throws.
TEST(Presigning, ExpiryLimits)
{
    S3Client client(settingsFor(QStringLiteral("127.0.0.1"), false));
    EXPECT_NO_THROW(client.presignGetUrl(QStringLiteral("bkt"), QStringLiteral("k"), 604799));
    try {
        client.presignGetUrl(QStringLiteral("bkt"), QStringLiteral("k"), 604800);
        FAIL();
    } catch (const S3InvalidExpiryError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Expiry time can't be longer than maximum of 604800s"));
    }
    EXPECT_THROW(client.presignGetUrl(QStringLiteral("bkt"), QStringLiteral("k"), 0), S3InvalidExpiryError);
}

// Whoever uses the URL must send each signed header with the same value. User-Agent is left out
// because the uploading program sends its own. No lifetime is passed, so the default of 3600
// seconds shows up, and the semicolon between header names is encoded as %3B.
TEST(Presigning, PutSignsTheUploadHeadersButNotTheUserAgent)
{
    S3Client client(settingsFor(QStringLiteral("127.0.0.1"), false));
    const QByteArray url = client.presignPutUrl(QStringLiteral("bkt"), QStringLiteral("k"),
        { { "x-amz-meta-mtime", "17" }, { "User-Agent", "Halvane" } });
    EXPECT_TRUE(
        url.contains("X-Amz-Expires=3600&X-Amz-SignedHeaders=host%3Bx-amz-meta-mtime&X-Amz-Signature="))
        << url.toStdString();
}

// The domain has to be swapped before signing, because the host is a signed header. It is
// lower-cased on the way, and the bucket stays in the path.
TEST(Presigning, CustomDomainReplacesTheHost)
{
    S3Client client(settingsFor(QStringLiteral("s3.example.com"), true));
    const QByteArray url = client.presignGetUrl(
        QStringLiteral("bkt"), QStringLiteral("k"), 60, QStringLiteral("CDN.example.org"));
    EXPECT_TRUE(url.startsWith("https://cdn.example.org/bkt/k?X-Amz-Algorithm=")) << url.toStdString();
}

TEST(ClientFromProfile, TakesTheParsedEndpointAndProviderQuirks)
{
    StorageProfile profile(QStringLiteral("bkt"), QStringLiteral("id"), QStringLiteral("key"),
        QStringLiteral("https://s3.cubbit.eu"));
    // The endpoint URL alone is not enough: the client is refused until the parsed fields below
    // have been filled in.
    EXPECT_THROW(S3Client::fromProfile(profile), StorageOperationError);
    profile.host = QStringLiteral("s3.cubbit.eu");
    profile.port = 443;
    profile.useSSL = true;
    profile.region = QStringLiteral("eu-west-1");
    const S3Client client = S3Client::fromProfile(profile);
    EXPECT_EQ(client.settings().host, QStringLiteral("s3.cubbit.eu"));
    EXPECT_EQ(client.settings().accessKey, QStringLiteral("id"));
    EXPECT_EQ(client.settings().region, QStringLiteral("eu-west-1"));
    EXPECT_TRUE(client.settings().quirks.testFlag(S3ProviderQuirk::EscapeUrlSubDelimiters));
    EXPECT_FALSE(client.settings().userAgent.isEmpty());
    // The port range check also applies on this route and keeps its own error type instead of
    // StorageOperationError.
    profile.port = 70000;
    EXPECT_THROW(S3Client::fromProfile(profile), S3InvalidPortError);
}
