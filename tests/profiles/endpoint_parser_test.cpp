#include "profiles/endpoint_parser.h"
#include "profiles/profile_error.h"

#include <gtest/gtest.h>

using namespace halvane;

namespace {

StorageProfile withEndpoint(
    const char *bucket, const char *endpoint, std::optional<QString> region = std::nullopt)
{
    StorageProfile profile(
        QString::fromUtf8(bucket), QStringLiteral("k"), QStringLiteral("s"), QString::fromUtf8(endpoint));
    profile.region = std::move(region);
    return profile;
}

} // namespace

TEST(EndpointParser, Table)
{
    struct Case
    {
        const char *bucket;
        const char *endpoint;
        std::optional<QString> typedRegion;
        const char *host;
        qint64 port;
        bool tls;
        const char *region;
    };
    const Case cases[] = {
        // The bucket in front of the host goes; the region is the label after "s3.".
        { "media", "https://media.s3.eu-west-2.amazonaws.com", {}, "s3.eu-west-2.amazonaws.com", 443, true,
            "eu-west-2" },
        { "media", "https://media.s3.eu-west-2.amazonaws.com/some/path?x=1", {}, "s3.eu-west-2.amazonaws.com",
            443, true, "eu-west-2" },
        { "media", "http://127.0.0.1:9000", {}, "127.0.0.1", 9000, false, "us-east-1" },
        { "media", "http://minio.lan", {}, "minio.lan", 80, false, "us-east-1" },
        { "media", "HTTPS://S3.Example.COM:8443", {}, "s3.example.com", 8443, true, "us-east-1" },
        { "media", "http://[::1]:9000", {}, "::1", 9000, false, "us-east-1" },
        // Bare hosts: an IPv4 address means plain http on 80, a name TLS on 443; kept as typed.
        { "media", "192.168.1.20", {}, "192.168.1.20", 80, false, "us-east-1" },
        { "media", "s3.Wasabisys.com", {}, "s3.Wasabisys.com", 443, true, "us-east-1" },
        { "media", "s3.eu-central-1.wasabisys.com", {}, "s3.eu-central-1.wasabisys.com", 443, true,
            "eu-central-1" },
        { "media", "", {}, "", 443, true, "us-east-1" },
        // A bare host with a port is split (the port cannot stay inside the host).
        { "media", "minio.lan:9000", {}, "minio.lan", 9000, true, "us-east-1" },
        { "media", "10.0.0.5:9000", {}, "10.0.0.5", 9000, false, "us-east-1" },
        // A typed region stays, even the empty one.
        { "media", "https://s3.eu-west-2.amazonaws.com", QStringLiteral("ap-south-1"),
            "s3.eu-west-2.amazonaws.com", 443, true, "ap-south-1" },
        { "media", "https://s3.eu-west-2.amazonaws.com", QString(), "s3.eu-west-2.amazonaws.com", 443, true,
            "" },
        // Region rule: "s3." then a label and at least two more dots.
        { "media", "https://s3.x.y", {}, "s3.x.y", 443, true, "us-east-1" },
        { "media", "s3..example.com", {}, "s3..example.com", 443, true, "" },
        { "media", "https://storage.s3.example.com", {}, "storage.s3.example.com", 443, true, "us-east-1" },
        // The bucket prefix goes only at the start and only before a dot.
        { "abc", "https://abcd.s3.r.x.y", {}, "abcd.s3.r.x.y", 443, true, "us-east-1" },
        { "abc", "https://abc.s3.r.x.y", {}, "s3.r.x.y", 443, true, "r" },
        { "ABC", "https://abc.s3.r.x.y", {}, "abc.s3.r.x.y", 443, true, "us-east-1" },
        // Cubbit: the typed region "cubbit" gives way to the host's.
        { "media", "https://s3.cubbit.eu", QStringLiteral("cubbit"), "s3.cubbit.eu", 443, true, "us-east-1" },
        { "media", "https://s3.cubbit.eu", QStringLiteral("eu-west-1"), "s3.cubbit.eu", 443, true,
            "eu-west-1" },
        { "media", "https://s3.example.com", QStringLiteral("cubbit"), "s3.example.com", 443, true,
            "cubbit" },
    };
    for (const Case &c : cases) {
        const StorageProfile given = withEndpoint(c.bucket, c.endpoint, c.typedRegion);
        const StorageProfile parsed = parseEndpointIntoProfile(given);
        EXPECT_EQ(parsed.host, QString::fromUtf8(c.host)) << c.endpoint;
        EXPECT_EQ(parsed.port, c.port) << c.endpoint;
        EXPECT_EQ(parsed.useSSL, c.tls) << c.endpoint;
        EXPECT_EQ(parsed.region, QString::fromUtf8(c.region)) << c.endpoint;
        // The rest of the profile is kept and the given one is not changed.
        EXPECT_EQ(parsed.endpoint, given.endpoint);
        EXPECT_EQ(parsed.keyId, given.keyId);
        EXPECT_FALSE(given.host.has_value());
    }
}

TEST(EndpointParser, RefusesWhatCannotConnect)
{
    struct Case
    {
        const char *endpoint;
        const char *message;
    };
    const Case cases[] = {
        { "ftp://files.example.com", "Scheme must be either http or https" },
        { "s3://bucket.example.com", "Scheme must be either http or https" },
        { "//files.example.com", "Scheme must be either http or https" },
        { "minio.lan:0", "Invalid endpoint port" },
        { "minio.lan:70000", "Invalid endpoint port" },
        { "minio.lan:", "Invalid endpoint port" },
        { "https://exa mple.com", "Invalid endpoint URL: Invalid hostname" },
        { "https://user:hunter2@exa_mple..com", "Invalid endpoint URL: Invalid hostname" },
    };
    for (const Case &c : cases) {
        try {
            parseEndpointIntoProfile(withEndpoint("b", c.endpoint));
            ADD_FAILURE() << c.endpoint << " was accepted";
        } catch (const ProfileError &error) {
            EXPECT_TRUE(error.message().startsWith(QLatin1String(c.message)))
                << error.message().toStdString();
            EXPECT_FALSE(error.message().contains(QLatin1String("hunter2")));
        }
    }
}

TEST(EndpointParser, IPv4Addresses)
{
    EXPECT_EQ(
        parseIPv4Address(QStringLiteral("192.168.0.255")), (std::array<quint8, 4> { 192, 168, 0, 255 }));
    for (const char *bad : { "256.1.1.1", "1.2.3", "1.2.3.4.5", "a.b.c.d", "1.2.3.4:80", "", "1..2.3" })
        EXPECT_THROW(parseIPv4Address(QString::fromLatin1(bad)), ProfileError) << bad;
}

TEST(EndpointParser, ProviderTests)
{
    StorageProfile p = withEndpoint("b", "");
    EXPECT_FALSE(isAwsHost(p));
    EXPECT_FALSE(supportsSseKmsQuestion(p));
    p.host = QStringLiteral("s3.eu-west-1.amazonaws.com");
    EXPECT_TRUE(isAwsHost(p));
    EXPECT_TRUE(supportsSseKmsQuestion(p));
    p.host = QStringLiteral("x.idrivee2-12.com");
    EXPECT_TRUE(isIdriveE2Host(p));
    EXPECT_TRUE(supportsSseKmsQuestion(p));
    p.host = QStringLiteral("s3.wasabisys.com");
    EXPECT_FALSE(supportsSseKmsQuestion(p));
    EXPECT_TRUE(isCubbitEndpoint(QStringLiteral("https://s3.cubbit.eu/")));
    EXPECT_FALSE(isCubbitEndpoint(QStringLiteral("s3.cubbit.eu")));
}
