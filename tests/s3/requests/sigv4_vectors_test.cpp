// Published Signature V4 examples: AWS's S3 examples and the cases of the public test suite
// that apply to S3 (no path normalisation).
#include "s3/requests/s3_requester.h"
#include "s3/requests/sigv4.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

const QString kExampleKey = QStringLiteral("AKIAIOSFODNN7EXAMPLE");
const QString kExampleSecret = QStringLiteral("wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY");
const QByteArray kEmptyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

QDateTime at(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

SigV4Input s3Example(
    QByteArray method, QByteArray path, QByteArray query, HttpHeaders headers, QByteArray payloadHash)
{
    SigV4Input input;
    input.method = std::move(method);
    input.encodedPath = std::move(path);
    input.queryText = std::move(query);
    input.headers = std::move(headers);
    input.payloadHash = std::move(payloadHash);
    input.time = at(2013, 5, 24, 0, 0, 0);
    input.region = QStringLiteral("us-east-1");
    input.accessKey = kExampleKey;
    input.secretKey = kExampleSecret;
    return input;
}

} // namespace

TEST(SigV4AwsS3Examples, GetObjectWithRange)
{
    const auto result = sigV4Sign(s3Example("GET", "/test.txt", {},
        { { "Host", "examplebucket.s3.amazonaws.com" }, { "Range", "bytes=0-9" },
            { "x-amz-content-sha256", kEmptyHash }, { "x-amz-date", "20130524T000000Z" } },
        kEmptyHash));
    EXPECT_EQ(result.canonicalRequest,
        "GET\n/test.txt\n\nhost:examplebucket.s3.amazonaws.com\nrange:bytes=0-9\n"
        "x-amz-content-sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n"
        "x-amz-date:20130524T000000Z\n\nhost;range;x-amz-content-sha256;x-amz-date\n"
        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex(result.canonicalRequest),
        "7344ae5b7ee6c3e7e6b0fe0640412a37625d1fbfff95c48bbb2dc43964946972");
    EXPECT_EQ(result.authorization,
        "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request, "
        "SignedHeaders=host;range;x-amz-content-sha256;x-amz-date, "
        "Signature=f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41");
}

TEST(SigV4AwsS3Examples, PutObject)
{
    const QByteArray hash = "44ce7dd67c959e0d3524ffac1771dfbba87d2b6b4b4e99e42034a8b803f8b072";
    EXPECT_EQ(sha256Hex("Welcome to Amazon S3."), hash);
    const auto result = sigV4Sign(s3Example("PUT", "/test%24file.text", {},
        { { "Host", "examplebucket.s3.amazonaws.com" }, { "Date", "Fri, 24 May 2013 00:00:00 GMT" },
            { "x-amz-date", "20130524T000000Z" }, { "x-amz-storage-class", "REDUCED_REDUNDANCY" },
            { "x-amz-content-sha256", hash } },
        hash));
    EXPECT_EQ(result.signature, "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd");
}

TEST(SigV4AwsS3Examples, GetBucketLifecycleAndListObjects)
{
    const HttpHeaders headers { { "Host", "examplebucket.s3.amazonaws.com" },
        { "x-amz-date", "20130524T000000Z" }, { "x-amz-content-sha256", kEmptyHash } };
    EXPECT_EQ(sigV4Sign(s3Example("GET", "/", "lifecycle", headers, kEmptyHash)).signature,
        "fea454ca298b7da1c68078a5d1bdbfbbe0d65c699e0f91ac7a200a0136783543");
    // The query is given unsorted; canonical order puts max-keys first.
    EXPECT_EQ(sigV4Sign(s3Example("GET", "/", "prefix=J&max-keys=2", headers, kEmptyHash)).signature,
        "34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7");
}

TEST(SigV4AwsS3Examples, PresignedGetThroughTheRequester)
{
    auto state = std::make_shared<S3ClientState>();
    state->settings.host = QStringLiteral("s3.amazonaws.com");
    state->settings.useSsl = true;
    state->settings.accessKey = kExampleKey;
    state->settings.secretKey = kExampleSecret;
    state->settings.region = QStringLiteral("us-east-1");
    state->settings.clock = [] { return at(2013, 5, 24, 0, 0, 0); };
    const S3Requester requester(state);
    EXPECT_EQ(
        requester.presignS3Url("GET", QStringLiteral("examplebucket"), QStringLiteral("test.txt"), 86400),
        "https://examplebucket.s3.amazonaws.com/test.txt?X-Amz-Algorithm=AWS4-HMAC-SHA256"
        "&X-Amz-Credential=AKIAIOSFODNN7EXAMPLE%2F20130524%2Fus-east-1%2Fs3%2Faws4_request"
        "&X-Amz-Date=20130524T000000Z&X-Amz-Expires=86400&X-Amz-SignedHeaders=host"
        "&X-Amz-Signature=aeeed9bbccd4d02ee5c0109b86d86835f995330da4c265957d157751f604d404");
}

// The public Signature V4 test suite: service "service", every header signed.
struct SuiteCase
{
    const char *name;
    QByteArray method;
    QByteArray path;
    QByteArray query;
    HttpHeaders headers;
    QByteArray body;
    QByteArray signature;
};

class SigV4Suite : public testing::TestWithParam<SuiteCase>
{
};

TEST_P(SigV4Suite, MatchesPublishedSignature)
{
    const SuiteCase &c = GetParam();
    SigV4Input input;
    input.method = c.method;
    input.encodedPath = c.path;
    input.queryText = c.query;
    input.headers = c.headers;
    input.headers.prepend({ "X-Amz-Date", "20150830T123600Z" });
    input.headers.prepend({ "Host", "example.amazonaws.com" });
    input.payloadHash = sha256Hex(c.body);
    input.time = at(2015, 8, 30, 12, 36, 0);
    input.region = QStringLiteral("us-east-1");
    input.service = QStringLiteral("service");
    input.accessKey = QStringLiteral("AKIDEXAMPLE");
    input.secretKey = QStringLiteral("wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY");
    input.unsignedHeaders = {};
    EXPECT_EQ(sigV4Sign(input).signature, c.signature);
}

INSTANTIATE_TEST_SUITE_P(Published, SigV4Suite,
    testing::Values(SuiteCase { "get_vanilla", "GET", "/", "", {}, "",
                        "5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31" },
        SuiteCase { "get_vanilla_query_order_key_case", "GET", "/", "Param2=value2&Param1=value1", {}, "",
            "b97d918cfa904a5beff61c982a1b6f458b799221646efd99d3219ec94cdf2500" },
        SuiteCase { "get_vanilla_empty_query_key", "GET", "/", "Param1=value1", {}, "",
            "a67d582fa61cc504c4bae71f336f98b97f1ea3c7a6bfe1b6e45aec72011b9aeb" },
        SuiteCase { "get_vanilla_utf8_query", "GET", "/", "%E1%88%B4=bar", {}, "",
            "2cdec8eed098649ff3a119c94853b13c643bcf08f8b0a1d91e12c9027818dd04" },
        SuiteCase { "get_unreserved", "GET",
            "/-._~0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", "", {}, "",
            "07ef7494c76fa4850883e2b006601f940f8a34d404d0cfa977f52a65bbf5f24f" },
        SuiteCase { "get_utf8", "GET", "/%E1%88%B4", "", {}, "",
            "8318018e0b0f223aa2bbf98705b62bb787dc9c0e678f255a891fd03141be5d85" },
        SuiteCase { "get_header_value_trim", "GET", "/", "",
            { { "My-Header1", " value1" }, { "My-Header2", " \"a   b   c\"" } }, "",
            "acc3ed3afb60bb290fc8d2dd0098b9911fcaa05412b367055dee359757a9c736" },
        SuiteCase { "post_header_key_sort", "POST", "/", "", { { "My-Header1", "value1" } }, "",
            "c5410059b04c1ee005303aed430f6e6645f61f4dc9e1461ec8f8916fdf18852c" },
        SuiteCase { "post_vanilla_query", "POST", "/", "Param1=value1", {}, "",
            "28038455d6de14eafc1f9222cf5aa6f1a96197d7deb8263271d420d138af7f11" },
        SuiteCase { "post_x_www_form_urlencoded", "POST", "/", "",
            { { "Content-Type", "application/x-www-form-urlencoded" } }, "Param1=value1",
            "ff11897932ad3f4e8b18135d722051e5ac45fc38421b1da7b9d196a0fe09473a" }),
    [](const testing::TestParamInfo<SuiteCase> &info) { return std::string(info.param.name); });
