// Error replies into S3ResponseError, their texts, and the natural name order.
#include "s3/replies/entry_name_order.h"
#include "s3/replies/s3_error_message.h"
#include "s3/replies/s3_errors.h"
#include "s3/requests/s3_requester.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace halvane;

namespace {

// Feeds hand-built replies to checkS3Response and checks the code, message, status and printed
// text of the S3ResponseError it throws, then checks how entry names sort. The helper fills in the
// reason phrase from the status, so a test gives only a status and a body, and no network is
// involved. Tests that expect an exception call FAIL() right after the call, since a check that
// wrongly accepts the reply would otherwise pass unnoticed.
S3Response reply(int status, QByteArray body = {})
{
    S3Response response;
    response.status = status;
    response.reasonPhrase = httpReasonPhrase(status);
    response.body = std::move(body);
    return response;
}

} // namespace

TEST(CheckS3Response, EmptyErrorBodyUsesTheReasonPhrase)
{
    try {
        // There is no XML here to take a code or message from, so both fall back to the phrase for
        // 404.
        checkS3Response(reply(404));
        FAIL();
    } catch (const S3ResponseError &error) {
        EXPECT_EQ(error.code(), QStringLiteral("Not Found"));
        EXPECT_EQ(error.message(), QStringLiteral("Not Found"));
        EXPECT_TRUE(QString::fromUtf8(error.what())
                        .startsWith(QStringLiteral("S3Error: Not Found, error: Error{code: Not Found")));
    }
}

TEST(CheckS3Response, XmlErrorBodyGivesTheServiceMessage)
{
    try {
        checkS3Response(reply(403,
            "<Error><Code>SignatureDoesNotMatch</Code><Message>The request signature we calculated does not "
            "match</Message>"
            "<SignatureProvided>0123456789abcdef</SignatureProvided>"
            "<CanonicalRequest>GET /b?X-Amz-Credential=AKIDSECRETISH%2F2024</CanonicalRequest></Error>"));
        FAIL();
    } catch (const S3ResponseError &error) {
        EXPECT_EQ(error.code(), QStringLiteral("SignatureDoesNotMatch"));
        EXPECT_EQ(error.message(), QStringLiteral("The request signature we calculated does not match"));
        const QString text = QString::fromUtf8(error.what());
        EXPECT_TRUE(text.startsWith(QStringLiteral("S3Error: The request signature")));
        // what() must leave out the signature and the canonical request, whose query carries the
        // credential.
        EXPECT_FALSE(text.contains(QStringLiteral("0123456789abcdef"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("AKIDSECRETISH"))) << text.toStdString();
        // s3ErrorMessage does quote the body, so the signature has to be taken out of that copy
        // too.
        EXPECT_FALSE(s3ErrorMessage(error).contains(QStringLiteral("0123456789abcdef")));
        EXPECT_TRUE(s3ErrorMessage(error).startsWith(
            QStringLiteral("Error code: SignatureDoesNotMatch Status: 403 Body: <Error>")));
    }
}

TEST(CheckS3Response, NonXmlErrorBodyStillGivesTheStatus)
{
    try {
        // The html tag is never closed, so the body does not parse. That failure must not hide the
        // 502.
        checkS3Response(reply(502, "<html><body>Bad gateway</body>"));
        FAIL();
    } catch (const S3ResponseError &error) {
        EXPECT_EQ(error.status(), 502);
        EXPECT_EQ(error.code(), QStringLiteral("Bad Gateway"));
    }
}

TEST(CheckS3Response, ExpectedStatus)
{
    try {
        // The second argument asks for one exact status, so even a 200 throws. No error body is
        // read then, which is why the record is empty and the code prints as null.
        checkS3Response(reply(200), 204);
        FAIL();
    } catch (const S3ResponseError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("204 expected, got 200"));
        EXPECT_FALSE(error.record().has_value());
        EXPECT_TRUE(s3ErrorMessage(error).startsWith(QStringLiteral("Error code: null Status: 200")));
    }
    // Without an expected status, 304 is no error.
    EXPECT_NO_THROW(checkS3Response(reply(304)));
    EXPECT_NO_THROW(checkS3Response(reply(204), 204));
}

TEST(EntryNameOrder, NaturalOrder)
{
    // Digit runs compare by value, so 2 sorts before 10 and 007 before 8; at equal value the run
    // with fewer zeros comes first. In a1-x and a12 the runs 1 and 12 decide before the hyphen is
    // looked at.
    const QList<QPair<QString, QString>> ascending {
        { QStringLiteral("img2"), QStringLiteral("img10") },
        { QStringLiteral("a.txt"), QStringLiteral("b.txt") },
        { QStringLiteral("x01"), QStringLiteral("x001") },
        { QStringLiteral("abc"), QStringLiteral("abcd") },
        { QStringLiteral("File9"), QStringLiteral("file10") },
        { QStringLiteral("v1.9"), QStringLiteral("v1.10") },
        { QStringLiteral("a1"), QStringLiteral("a1b") },
        { QStringLiteral("a1-x"), QStringLiteral("a12") },
        { QStringLiteral("a-"), QStringLiteral("a1") },
        { QStringLiteral("n007"), QStringLiteral("n8") },
    };
    // Both directions are checked because std::sort needs a consistent order.
    for (const auto &[lower, higher] : ascending) {
        EXPECT_LT(compareEntryNames(lower, higher), 0)
            << lower.toStdString() << " < " << higher.toStdString();
        EXPECT_GT(compareEntryNames(higher, lower), 0)
            << higher.toStdString() << " > " << lower.toStdString();
    }
    // Names that differ only in case are ties, so a sort may leave them in either order.
    EXPECT_EQ(compareEntryNames(QStringLiteral("Same"), QStringLiteral("same")), 0);

    // The comparison template needs nothing from an entry but its name.
    struct Entry
    {
        QString name;
    };
    QList<Entry> entries { { QStringLiteral("img10") }, { QStringLiteral("IMG2") },
        { QStringLiteral("img1") } };
    std::sort(entries.begin(), entries.end(), compareEntriesByName<Entry>);
    EXPECT_EQ(entries[0].name, QStringLiteral("img1"));
    EXPECT_EQ(entries[1].name, QStringLiteral("IMG2"));
    EXPECT_EQ(entries[2].name, QStringLiteral("img10"));
}
