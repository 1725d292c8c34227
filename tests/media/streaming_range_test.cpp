// The range arithmetic of the streaming proxy: which encrypted blocks a plaintext range needs,
// and the sizes and ranges of the answer.
#include "crypto/content_format.h"
#include "media/streaming_range.h"

#include <gtest/gtest.h>

using namespace halvane;

namespace {

// Checks the range arithmetic with plain numbers, without a server. A client's Range header is
// parsed into a request, planUpstreamRange turns that into whole encrypted blocks to ask the
// storage for, and planProxyAnswer combines request, plan and the storage's reply into the status,
// sizes and headers for the client. This helper and the next one build the request and the reply.
// A plaintext block of 65536 bytes takes 65552 encrypted, after a header of 32 bytes in V1 and 75
// in V2.
PlainRangeRequest range(qint64 start, std::optional<qint64> end = std::nullopt)
{
    PlainRangeRequest request;
    request.present = true;
    request.start = start;
    request.end = end;
    return request;
}

// A 206 reply of the storage, in offsets of the encrypted object. The end is inclusive, so 32 to
// 65583 makes a content length of 65552, one encrypted block.
UpstreamHead partial(qint64 start, qint64 end, qint64 total)
{
    UpstreamHead head;
    head.status = 206;
    head.rangeStart = start;
    head.rangeEnd = end;
    head.total = total;
    head.contentLength = end - start + 1;
    return head;
}

} // namespace

TEST(StreamingRange, ParsesOpenAndClosedRangesAndRefusesOthers)
{
    // No header is a valid request for the whole object, not an error.
    EXPECT_FALSE(parsePlainRange("").present);
    const auto open = parsePlainRange("bytes=70000-");
    EXPECT_TRUE(open.present);
    EXPECT_EQ(open.start, 70000);
    EXPECT_FALSE(open.end);
    const auto closed = parsePlainRange("bytes=100-199");
    EXPECT_EQ(closed.end, 199);
    // Refused are a suffix range, a start that is no number, an end before the start, another unit
    // and a list of ranges.
    for (const char *bad : { "bytes=-500", "bytes=a-", "bytes=5-3", "items=0-1", "bytes=0-1,5-6" })
        EXPECT_THROW(parsePlainRange(bad), StreamingProxyError) << bad;
}

TEST(StreamingRange, MapsPlainRangesOntoWholeBlocks)
{
    struct Case
    {
        PlainRangeRequest request;
        bool isV2;
        // Plaintext bytes to drop from the first decrypted block before the answer begins.
        qint64 skip;
        qint64 firstBlock;
        QByteArray header;
    };
    // Byte 70000 lies in block 1, as 70000 / 65536 is 1, and 70000 - 65536 leaves 4464 to skip.
    // Block 1 starts at 32 + 65552 = 65584 in the V1 object. For 0-65536 the end is the first byte
    // of block 1, so two whole blocks are asked for.
    const Case cases[] = {
        { range(70000), false, 4464, 1, "bytes=65584-" },
        { range(100, 199), false, 100, 0, "bytes=32-65583" },
        { range(0, 65536), false, 0, 0, "bytes=32-" + QByteArray::number(32 + 2 * 65552 - 1) },
        { range(0), true, 0, 0, "bytes=75-" },
        // V2 also asks for the footer's bytes past the block holding E (it may be the last one).
        { range(65535, 65537), true, 65535, 0, "bytes=75-" + QByteArray::number(75 + 2 * 65552 - 1 + 33) },
        { PlainRangeRequest {}, false, 0, 0, "bytes=32-" },
    };
    for (const Case &c : cases) {
        const UpstreamRangePlan plan = planUpstreamRange(c.request, c.isV2);
        EXPECT_EQ(plan.skip, c.skip);
        EXPECT_EQ(plan.firstBlock, c.firstBlock);
        EXPECT_EQ(plan.rangeHeader(), c.header);
    }
}

TEST(StreamingRange, ARangeEndingInTheLastBlockReadsToTheObjectsEnd)
{
    // A V2 last block of 65504..65535 bytes and its footer reach past the block boundary.
    for (const qint64 lastBlock : { 1, 777, 65503, 65504, 65535, 65536 }) {
        for (const bool isV2 : { false, true }) {
            // With 65504 bytes, the last V2 block has a 16-byte tag and a 33-byte footer behind
            // it, 65553 bytes in all. That is one more than a full encrypted block, so asking just
            // up to the block boundary would lose the footer's last byte.
            SCOPED_TRACE(lastBlock);
            const qint64 plain = 2 * 65536 + lastBlock;
            const qint64 encrypted = encryptedSizeFromPlain(plain, isV2);
            for (const auto &request :
                { range(plain - 1, plain + 5000), range(100, plain - 1), range(2 * 65536) }) {
                const UpstreamRangePlan plan = planUpstreamRange(request, isV2);
                // Does what a storage server would: an open range runs to the last byte, and an
                // end past the object is clamped to it.
                const qint64 upstreamEnd = std::min(plan.upstreamEnd.value_or(encrypted - 1), encrypted - 1);
                ASSERT_EQ(upstreamEnd, encrypted - 1) << "the upstream range leaves out the object's end";
                const auto answer = planProxyAnswer(
                    request, plan, partial(plan.upstreamStart, upstreamEnd, encrypted), isV2);
                EXPECT_TRUE(answer.reachesObjectEnd);
                EXPECT_EQ(answer.cipherLength, encrypted - plan.upstreamStart);
                // All three requests reach the last plaintext byte, so the length depends on the
                // start alone.
                EXPECT_EQ(answer.contentLength, plain - request.start);
                EXPECT_EQ(answer.contentRange,
                    "bytes " + QByteArray::number(request.start) + '-' + QByteArray::number(plain - 1) + '/'
                        + QByteArray::number(plain));
            }
        }
    }
}

TEST(StreamingRange, AnswersWithPlaintextSizes)
{
    // Three full blocks and a short one, 197608 bytes, so that there is a middle block as well as
    // a last one.
    const qint64 plain = 3 * 65536 + 1000;
    for (bool isV2 : { false, true }) {
        const qint64 encrypted = encryptedSizeFromPlain(plain, isV2);
        const qint64 header = contentHeaderSize(isV2);
        // No range: 200, the whole plaintext.
        {
            // The storage is asked for a range even when the client sent none, since the header is
            // left out. Its 206 must still become a 200 without Content-Range for the client.
            const auto plan = planUpstreamRange({}, isV2);
            const auto answer = planProxyAnswer({}, plan, partial(header, encrypted - 1, encrypted), isV2);
            EXPECT_EQ(answer.status, 200);
            EXPECT_EQ(answer.contentLength, plain);
            EXPECT_TRUE(answer.contentRange.isEmpty());
            EXPECT_TRUE(answer.reachesObjectEnd);
        }
        // Open range from 0: T bytes and "bytes 0-(T-1)/T".
        {
            const auto plan = planUpstreamRange(range(0), isV2);
            const auto answer
                = planProxyAnswer(range(0), plan, partial(header, encrypted - 1, encrypted), isV2);
            EXPECT_EQ(answer.status, 206);
            EXPECT_EQ(answer.contentRange,
                "bytes 0-" + QByteArray::number(plain - 1) + "/" + QByteArray::number(plain));
        }
        // A closed range ending inside a middle block does not run to the object's end.
        {
            // Bytes 100 to 65537 are 65438 bytes and touch blocks 0 and 1, so 2 * 65552 encrypted
            // bytes are decrypted. For V2 the storage also sends the 33 bytes asked for in case a
            // footer is there, and the cipher length leaves them out.
            const auto request = range(100, 65537);
            const auto plan = planUpstreamRange(request, isV2);
            const auto answer
                = planProxyAnswer(request, plan, partial(header, *plan.upstreamEnd, encrypted), isV2);
            EXPECT_EQ(answer.contentLength, 65438);
            EXPECT_EQ(answer.cipherLength, 2 * 65552);
            EXPECT_FALSE(answer.reachesObjectEnd);
        }
        // A range past the end is clamped; one starting past it is unsatisfiable.
        {
            const auto request = range(plain - 10, plain + 5000);
            const auto plan = planUpstreamRange(request, isV2);
            const auto answer
                = planProxyAnswer(request, plan, partial(plan.upstreamStart, encrypted - 1, encrypted), isV2);
            EXPECT_EQ(answer.contentLength, 10);
            EXPECT_EQ(answer.contentRange,
                "bytes " + QByteArray::number(plain - 10) + "-" + QByteArray::number(plain - 1) + "/"
                    + QByteArray::number(plain));
            EXPECT_TRUE(answer.reachesObjectEnd);
            // Offset 197608 is one past the end but still falls in the last block's span, so the
            // storage answers normally. Only the total in its reply shows that the start cannot be
            // served.
            const auto beyond = range(plain);
            const auto beyondAnswer = planProxyAnswer(beyond, planUpstreamRange(beyond, isV2),
                partial(planUpstreamRange(beyond, isV2).upstreamStart, encrypted - 1, encrypted), isV2);
            EXPECT_EQ(beyondAnswer.status, 416);
            EXPECT_EQ(beyondAnswer.contentRange, "bytes */" + QByteArray::number(plain));
        }
        // An upstream that ignored Range and sent the whole object: skip to the asked block.
        {
            const auto request = range(70000, 70009);
            const auto plan = planUpstreamRange(request, isV2);
            // A 200 carries no range or total, so the content length has to serve as the object's
            // size.
            UpstreamHead whole;
            whole.status = 200;
            whole.contentLength = encrypted;
            const auto answer = planProxyAnswer(request, plan, whole, isV2);
            EXPECT_EQ(answer.status, 206);
            // Byte 70000 is in block 1, so the header and one encrypted block are thrown away.
            // Then one block is decrypted, from which the 10 bytes are taken.
            EXPECT_EQ(answer.discard, header + 65552);
            EXPECT_EQ(answer.cipherLength, 65552);
            EXPECT_EQ(answer.contentLength, 10);
        }
    }
}

TEST(StreamingRange, RefusesUpstreamAnswersThatDoNotFit)
{
    const auto request = range(70000);
    const auto plan = planUpstreamRange(request, false);
    // The plan asks from 65584 but the reply starts at 32. Decrypting it as block 1 would use the
    // wrong bytes, so it is refused.
    EXPECT_THROW(planProxyAnswer(request, plan, partial(32, 1000, 5000), false), StreamingProxyError);
    UpstreamHead noTotal = partial(plan.upstreamStart, 200000, 300000);
    // Without the total the plaintext size cannot be worked out, and the answer's Content-Range
    // needs it.
    noTotal.total.reset();
    EXPECT_THROW(planProxyAnswer(request, plan, noTotal, false), StreamingProxyError);
    UpstreamHead impossible;
    impossible.status = 200;
    impossible.contentLength = 40; // a header and 8 bytes: no encrypted object has that size
    EXPECT_THROW(planProxyAnswer({}, planUpstreamRange({}, false), impossible, false), StreamingProxyError);
}

TEST(StreamingRange, ReadsContentRange)
{
    UpstreamHead head;
    ASSERT_TRUE(parseContentRange("bytes 32-65583/200000", head));
    EXPECT_EQ(head.rangeStart, 32);
    EXPECT_EQ(head.rangeEnd, 65583);
    EXPECT_EQ(head.total, 200000);
    UpstreamHead unknown;
    ASSERT_TRUE(parseContentRange("bytes 0-9/*", unknown));
    // A star means the server does not know the size. The header still parses, and the total stays
    // unset for planProxyAnswer to deal with.
    EXPECT_FALSE(unknown.total);
    EXPECT_FALSE(parseContentRange("bytes x-9/10", unknown));
}
