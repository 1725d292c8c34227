// The stream range planner on any request and upstream answer: never a crash, and an answer it
// accepts always has sizes that fit the plaintext.
#include "crypto/content_format.h"
#include "media/streaming_range.h"

#include <cstdint>
#include <cstring>

using namespace halvane;

namespace {

// Takes up to five bytes off the front of the input and moves the caller's pointer and size past
// them. Five bytes keep the value below 2^40, so it is never negative; with no bytes left it is 0.
qint64 takeNumber(const std::uint8_t *&data, std::size_t &size)
{
    std::uint64_t value = 0;
    const std::size_t n = std::min<std::size_t>(size, 5);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return qint64(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const bool isV2 = data[0] & 1;
    const bool partial = data[0] & 2;
    const bool ignored = data[0] & 4;
    // The size check above keeps size - 2 from wrapping; a length byte of 200 with 12 bytes in all
    // gives a 10-byte header.
    const std::size_t headerLength = std::min<std::size_t>(data[1], size - 2);
    const QByteArray header(reinterpret_cast<const char *>(data + 2), qsizetype(headerLength));
    data += 2 + headerLength;
    size -= 2 + headerLength;
    PlainRangeRequest request;
    try {
        request = parsePlainRange(header);
    } catch (const StreamingProxyError &) {
        return 0;
    }
    const UpstreamRangePlan plan = planUpstreamRange(request, isV2);
    const qint64 total = takeNumber(data, size);
    UpstreamHead head;
    head.status = ignored ? 200 : 206;
    if (partial) {
        head.rangeStart = plan.upstreamStart;
        // The end is held to the last byte: start 0, no planned end and total 100 give end 99,
        // length 100. A start beyond the total makes the length zero or negative.
        head.rangeEnd = std::min(plan.upstreamEnd.value_or(total - 1), total - 1);
        head.total = total;
        head.contentLength = *head.rangeEnd - *head.rangeStart + 1;
    } else {
        // Unrelated numbers, so the end may lie before the start.
        head.rangeStart = takeNumber(data, size);
        head.rangeEnd = takeNumber(data, size);
        head.total = total;
        head.contentLength = takeNumber(data, size);
        if (ignored)
            head.contentLength = total;
    }
    try {
        const ProxyAnswerPlan answer = planProxyAnswer(request, plan, head, isV2);
        // Start plus length is an exclusive end: 90 + 10 of 100 passes, 90 + 11 traps.
        if (answer.contentLength < 0 || answer.cipherLength < 0 || answer.contentLength > answer.plainTotal
            || (request.present && answer.status == 206
                && request.start + answer.contentLength > answer.plainTotal))
            __builtin_trap();
    } catch (const StreamingProxyError &) { }
    return 0;
}
