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
        // The stored profile's own field names.
        { R"({"keyId":"AKID","applicationKey":"wJalrXUtn"})", "wJalrXUtn" },
        { R"({"rcloneDataKey":"ZGF0YWtleQ=="})", "ZGF0YWtleQ" },
        { R"({"rcloneDerivedKey":"ZGVyaXZlZA=="})", "ZGVyaXZlZA" },
        { R"({"rcloneNameKey":"bmFtZWtleQ=="})", "bmFtZWtleQ" },
        { R"({"rcloneNameTweak":"dHdlYWs="})", "dHdlYWs" },
        { R"({"encryptionKey":"ZW5jcnlwdA=="})", "ZW5jcnlwdA" },
        { R"({"supabaseAccessToken":"eyJzdXBh"})", "eyJzdXBh" },
        // Quoted, several words, headers, encoded queries, user info, OAuth, command lines.
        { "password='hunter2'", "hunter2" },
        { "password=\"hunter 2\"", "hunter 2" },
        { "password: correct horse battery staple", "horse battery" },
        { "[remote]\npass = two words\n", "two words" },
        { "Authorization: Token 9944b09199c62bcf9418ad846dd0e4bb", "9944b09199c6" },
        { "Authorization: Digest username=\"u\", response=\"6629fae49393a05397450978507c4ef1\"",
            "6629fae49393" },
        { "GET /b/k?list=1%26X-Amz-Signature%3Dfe5f80f77d5fa3beca%26next%3D1", "fe5f80f77d5fa3" },
        { "remote https://alice:s3cr3tpw@webdav.example.com/dav", "s3cr3tpw" },
        { "redirect /?code=4%2F0AfJohXn&state=Xq9kLmN2", "4%2F0AfJohXn" },
        { "redirect /?code=4%2F0AfJohXn&state=Xq9kLmN2", "Xq9kLmN2" },
        { "rclone rcd --rc-addr 127.0.0.1:0 --rc-user halvane --rc-pass Zk2pQ9 --config x", "Zk2pQ9" },
        { "rclone rcd --rc-pass=Zk2pQ9 --config x", "Zk2pQ9" },
        { "GET http://127.0.0.1:11551/?apiurl=x&nonce=q83vEjRWeJA_&key=Wm9vYmFyYmF6-_&cipher=v2",
            "q83vEjRWeJA_" },
        { "GET http://127.0.0.1:11551/?apiurl=x&nonce=q83vEjRWeJA_&key=Wm9vYmFyYmF6-_&cipher=v2",
            "Wm9vYmFyYmF6" },
        { "open /?apiurl=http%3A%2F%2Fh%2Fo%26key%3DWm9vYmFyYmF6%26nonce%3Dq83vEjRWeJA", "Wm9vYmFyYmF6" },
        { "open /?apiurl=http%3A%2F%2Fh%2Fo%26key%3DWm9vYmFyYmF6%26nonce%3Dq83vEjRWeJA", "q83vEjRWeJA" },
        { "[ffmpeg] http://127.0.0.1:40211/stream/9f3ac1d2e4b5a6978877 failed", "9f3ac1d2e4b5" },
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
    // Only the secret goes: the rest of the line stays readable.
    EXPECT_EQ(redactSecrets(QStringLiteral("rclone rcd --rc-pass Zk2pQ9 --config /x/rclone.conf")),
        QStringLiteral("rclone rcd --rc-pass *** --config /x/rclone.conf"));
    EXPECT_EQ(redactSecrets(QStringLiteral("https://alice:pw@h.example/dav?a=1")),
        QStringLiteral("https://alice:***@h.example/dav?a=1"));
    EXPECT_EQ(redactSecrets(QStringLiteral(R"({"Authorization":"Token abc def","Host":"h.example"})")),
        QStringLiteral(R"({"Authorization":"***","Host":"h.example"})"));
    // A token is one word: the prose after it stays.
    EXPECT_EQ(redactSecrets(QStringLiteral("config failed to refresh token: failed to start auth webserver: "
                                           "address already in use")),
        QStringLiteral(
            "config failed to refresh token: *** to start auth webserver: address already in use"));
    EXPECT_EQ(redactSecrets(QStringLiteral("rcd ended: rclone exited with code 143")),
        QStringLiteral("rcd ended: rclone exited with code 143"));
    // An object's key is a name, not a secret, outside a query.
    EXPECT_EQ(redactSecrets(QStringLiteral("key: photos/a.jpg, nonce: 3")),
        QStringLiteral("key: photos/a.jpg, nonce: 3"));
    EXPECT_EQ(redactSecrets(QStringLiteral(R"({"code":"NoSuchKey","message":"gone"})")),
        QStringLiteral(R"({"code":"NoSuchKey","message":"gone"})"));
}

TEST(Redaction, AVeryLongUrlLikeLineTakesLinearTime)
{
    // About 200,000 characters of URL-like text, where a backtracking pattern took tens of seconds;
    // the scan is measured in bench/, here it must finish and still find the secrets.
    const auto line = [](int repeats) {
        QString text = QStringLiteral("GET https://h.example/");
        for (int i = 0; i < repeats; ++i)
            text += QStringLiteral("a://b:c/%26token%3D?x=&key=");
        return text + QStringLiteral(" password=tail");
    };
    const QString longLine = line(8000);
    ASSERT_GT(longLine.size(), 200000);
    const QString out = redactSecrets(longLine);
    EXPECT_FALSE(out.endsWith(QStringLiteral("tail")));
    EXPECT_TRUE(out.startsWith(QStringLiteral("GET https://h.example/a://b:c/%26token%3D***")));
}

TEST(Redaction, UrlsLoseQueryAndFragment)
{
    EXPECT_EQ(
        redactUrl(QStringLiteral("https://h/b/k?X-Amz-Signature=abc")), QStringLiteral("https://h/b/k…"));
    EXPECT_EQ(redactUrl(QStringLiteral("https://h/s/abc#key")), QStringLiteral("https://h/s/abc…"));
    EXPECT_EQ(redactUrl(QStringLiteral("https://h/b/k")), QStringLiteral("https://h/b/k"));
}

TEST(Redaction, ShareLinksLoseTheirDataAndKey)
{
    const std::pair<QString, QString> cases[] = {
        { QStringLiteral("halvane://s/aHR0cDovL2g=#a2V5"), QStringLiteral("halvane://s/<redacted>…") },
        { QStringLiteral("https://web.h/s/aHR0cA==#k"), QStringLiteral("https://web.h/s/<redacted>…") },
        { QStringLiteral("halvane://link/abc123#k"), QStringLiteral("halvane://link/<redacted>…") },
        { QStringLiteral("halvane://folder/docs?shareData=x"), QStringLiteral("halvane://folder/docs…") },
        { QStringLiteral("halvane://login-callback?code=x"), QStringLiteral("halvane://login-callback…") },
    };
    for (const auto &[link, shown] : cases)
        EXPECT_EQ(redactShareLink(link), shown) << link.toStdString();
}
