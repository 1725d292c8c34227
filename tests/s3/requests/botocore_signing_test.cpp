// Our signatures against botocore's for the same requests, over a corpus of awkward keys,
// query values and header spellings. Python builds its URLs with its own encoder.
#include "s3/requests/s3_requester.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

// Signs a corpus of requests with S3Requester, has a Python script sign the same requests with
// botocore, and compares the Authorization headers. The test turns each case into a request target
// for our side and a JSON object for the script. Results are matched by position, so both sides
// must keep the corpus order. Host, keys, region and time have to be the same on both sides, as
// the signature covers them all.
struct Case
{
    QByteArray method;
    QString bucket;
    QString key;
    S3Query query;
    HttpHeaders headers;
    QByteArray body;
};

// Lengths are measured in UTF-8 because S3 limits keys to 1024 bytes, not characters. Each round
// adds four bytes, the é being two of them, so for 1024 the first loop runs 256 times and the
// filler loop adds nothing.
QString repeatToBytes(int bytes)
{
    QString key;
    while (key.toUtf8().size() + 3 <= bytes)
        key += QStringLiteral("é/a");
    while (key.toUtf8().size() < bytes)
        key += QLatin1Char('z');
    return key;
}

QList<Case> corpus()
{
    // The two names look alike but differ in bytes: the first has one code point for the é, the
    // second an e followed by a combining accent. Signing must not normalise either.
    const QString nfc = QStringLiteral("caf\u00e9.txt");
    const QString nfd = QStringLiteral("cafe\u0301.txt");
    QList<Case> cases;
    // S3 signs the path as it stands, so double slashes and dot segments must survive, and a
    // literal %20 has its percent sign encoded again.
    for (const QString &key :
        { QStringLiteral("plain.txt"), QStringLiteral("a b(1).txt"), QStringLiteral("x+y=z@w:v.bin"),
            QStringLiteral("dir//double"), QStringLiteral("./dot/../seg"), QStringLiteral("?&#=%20lit"),
            QStringLiteral("!$&'()*,;~"), nfc, nfd, QStringLiteral("日本語/ファイル"), repeatToBytes(1024) })
        cases.append(
            { "PUT", QStringLiteral("bucket"), key, {}, { { "x-amz-meta-mtime", "1700000000" } }, "hello" });
    // The parameters are not in alphabetical order, while the signature covers them sorted by
    // name.
    cases.append({ "GET", QStringLiteral("bucket"), {},
        { { QStringLiteral("prefix"), QStringLiteral("a b/+c") },
            { QStringLiteral("delimiter"), QStringLiteral("/") },
            { QStringLiteral("list-type"), QStringLiteral("2") },
            { QStringLiteral("continuation-token"), QStringLiteral("1/fLk+x==") },
            { QStringLiteral("max-keys"), QStringLiteral("1000") } },
        {}, {} });
    // A parameter without a value, unlike the empty string given for uploads below.
    cases.append(
        { "GET", QStringLiteral("bucket"), {}, { { QStringLiteral("location"), std::nullopt } }, {}, {} });
    // Names sort after lower-casing; values are trimmed and inner spaces cut.
    cases.append(
        { "POST", QStringLiteral("bucket"), QStringLiteral("k"), { { QStringLiteral("uploads"), QString() } },
            { { "X-Amz-Meta-Zeta", "  spaced   out  " }, { "x-amz-meta-alpha", "one" },
                { "Content-MD5", "abc==" }, { "X-Amz-Storage-Class", "STANDARD" } },
            "<body/>" });
    return cases;
}

} // namespace

TEST(BotocoreSigning, SignaturesMatchForTheKeyCorpus)
{
    auto state = std::make_shared<S3ClientState>();
    state->settings.host = QStringLiteral("127.0.0.1");
    // This is not the default port, so it belongs in the signed Host value, as in the host given
    // to the script.
    state->settings.port = 9000;
    state->settings.useSsl = false;
    state->settings.accessKey = QStringLiteral("test:tester");
    state->settings.secretKey = QStringLiteral("testing");
    state->settings.region = QStringLiteral("us-east-1");
    // The same instant appears as text in the JSON below; change both together or no signature
    // will match.
    const QDateTime pinned(QDate(2024, 2, 29), QTime(23, 59, 58), QTimeZone::utc());
    state->settings.clock = [pinned] { return pinned; };
    const S3Requester requester(state);

    QJsonArray input;
    QList<QByteArray> ours;
    for (const Case &c : corpus()) {
        S3RequestTarget target;
        target.method = c.method;
        target.bucket = c.bucket;
        target.key = c.key;
        target.query = c.query;
        target.headers = c.headers;
        S3SendOptions options;
        options.body = c.body;
        const S3Request signedRequest = requester.signS3Request(target, options);
        ours.append(signedRequest.header("authorization"));

        QJsonArray query;
        // A missing value becomes JSON null, so the script can tell it from an empty string.
        for (const auto &[name, value] : c.query)
            query.append(QJsonArray { name, value ? QJsonValue(*value) : QJsonValue() });
        QJsonArray headers;
        for (const auto &[name, value] : c.headers)
            headers.append(QJsonArray { QString::fromUtf8(name), QString::fromUtf8(value) });
        input.append(QJsonObject { { QStringLiteral("method"), QString::fromLatin1(c.method) },
            { QStringLiteral("host"), QStringLiteral("127.0.0.1:9000") },
            { QStringLiteral("bucket"), c.bucket }, { QStringLiteral("key"), c.key },
            { QStringLiteral("query"), query }, { QStringLiteral("headers"), headers },
            { QStringLiteral("body"), QString::fromUtf8(c.body) },
            { QStringLiteral("time"), QStringLiteral("20240229T235958Z") },
            { QStringLiteral("access"), state->settings.accessKey },
            { QStringLiteral("secret"), state->settings.secretKey },
            { QStringLiteral("region"), QStringLiteral("us-east-1") } });
    }

    const auto result = test::runProcess(QStringLiteral("/usr/bin/python3"),
        { test::sourceDir() + QStringLiteral("/tests/s3/requests/botocore_sign.py") }, {},
        QJsonDocument(input).toJson(QJsonDocument::Compact));
    // These two checks stop the test, because the loop below indexes both lists and must not run
    // past the shorter one.
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QList<QByteArray> theirs = result.out.trimmed().split('\n');
    ASSERT_EQ(theirs.size(), ours.size());
    // The corpus is built again only to name the failing key; it comes out the same each time, so
    // the index still fits.
    for (qsizetype i = 0; i < ours.size(); ++i)
        EXPECT_EQ(ours[i], theirs[i]) << "case " << i << ": " << corpus()[i].key.toStdString();
}
