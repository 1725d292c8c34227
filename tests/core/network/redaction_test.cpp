#include "core/network/redaction.h"

#include <gtest/gtest.h>

using namespace halvane;

TEST(Redaction, SecretsLeaveNoTrace)
{
    struct Case
    {
        const char *text;
        const char *secret;
    };
    const Case cases[] = {
        { "GET "
          "https://s3.example.com/b/"
          "k?X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Credential=AKIDEXAMPLE%2F20130524&X-Amz-Signature="
          "aeeed9bbccd4d02ee5c0109b86d86835f995330da4c265957d157751f604d404",
            "aeeed9bbccd4" },
        { "GET https://s3.example.com/b/k?X-Amz-Credential=AKIDEXAMPLE%2F20130524", "AKIDEXAMPLE" },
        { "Authorization: AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20130524/us-east-1/s3/aws4_request, "
          "SignedHeaders=host, Signature=fe5f80f77d5fa3beca038a248ff027",
            "fe5f80f77d5fa3" },
        { R"({"type":"s3","secret_access_key":"wJalrXUtnFEMI","region":"us-east-1"})", "wJalrXUtnFEMI" },
        { R"({"input":{"pass":"hunter2","user":"me"}})", "hunter2" },
        { R"({"encryptionPassword":"correct horse"})", "correct horse" },
        { "secret_access_key = wJalrXUtnFEMI\nregion = us-east-1", "wJalrXUtnFEMI" },
        { "Bearer eyJhbGciOiJIUzI1NiJ9.payload.sig", "eyJhbGciOiJIUzI1NiJ9" },
        { "opened https://app.halvane.example/link/abc123#c2VjcmV0LWtleQ", "c2VjcmV0LWtleQ" },
        { "token=abc.def&next=1", "abc.def" },
    };
    for (const Case &c : cases) {
        const QString out = redactSecrets(QString::fromUtf8(c.text));
        EXPECT_FALSE(out.contains(QString::fromUtf8(c.secret))) << out.toStdString();
    }
}

TEST(Redaction, OrdinaryTextIsKept)
{
    const QString text
        = QStringLiteral("Uploaded photos/2024/a.jpg (12 KiB) to bucket media, region us-east-1");
    EXPECT_EQ(redactSecrets(text), text);
    EXPECT_EQ(redactSecrets(QStringLiteral(R"({"key":"photos/a.jpg","size":3})")),
        QStringLiteral(R"({"key":"photos/a.jpg","size":3})"));
}

TEST(Redaction, UrlsLoseQueryAndFragment)
{
    EXPECT_EQ(
        redactUrl(QStringLiteral("https://h/b/k?X-Amz-Signature=abc")), QStringLiteral("https://h/b/k…"));
    EXPECT_EQ(redactUrl(QStringLiteral("https://h/s/abc#key")), QStringLiteral("https://h/s/abc…"));
    EXPECT_EQ(redactUrl(QStringLiteral("https://h/b/k")), QStringLiteral("https://h/b/k"));
}
