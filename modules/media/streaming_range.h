#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

namespace halvane {

// A failure of the streaming proxy or of preparing a stream; the text is safe to log and show
// (it never holds a proxy URL's query).
class StreamingProxyError : public std::runtime_error
{
public:
    explicit StreamingProxyError(const QString &message)
        : std::runtime_error(message.toStdString())
    { }
    QString message() const { return QString::fromStdString(what()); }
};

// The plaintext range a player asks for: "bytes=S-E" or "bytes=S-", or none.
struct PlainRangeRequest
{
    bool present = false;
    qint64 start = 0;
    std::optional<qint64> end;
};

// Throws StreamingProxyError for any other form (suffix ranges, lists, non-decimal numbers, E < S).
PlainRangeRequest parsePlainRange(const QByteArray &rangeHeader);

// The encrypted bytes that hold a plaintext range: whole blocks from the one holding S to the one
// holding E (to the object's end for an open range).
struct UpstreamRangePlan
{
    qint64 skip = 0; // plaintext bytes to drop from the first decrypted block
    qint64 firstBlock = 0;
    qint64 upstreamStart = 0;
    std::optional<qint64> upstreamEnd; // inclusive
    QByteArray rangeHeader() const; // "bytes=A-B" or "bytes=A-"
};

UpstreamRangePlan planUpstreamRange(const PlainRangeRequest &request, bool isV2);

// What the upstream answered, as far as the sizes go.
struct UpstreamHead
{
    int status = 0;
    std::optional<qint64> contentLength;
    // From "content-range: bytes A-B/TOTAL"; total unset for "*".
    std::optional<qint64> rangeStart;
    std::optional<qint64> rangeEnd;
    std::optional<qint64> total;
};

// "bytes A-B/TOTAL" (or "bytes A-B/*"); false for anything else.
bool parseContentRange(const QByteArray &value, UpstreamHead &head);

// How to answer the player: status, sizes and which upstream bytes to read.
struct ProxyAnswerPlan
{
    int status = 200;
    qint64 contentLength = 0;
    QByteArray contentRange; // empty: no header
    qint64 plainTotal = 0;
    // Upstream body bytes to drop before the first wanted block (an upstream that ignored Range).
    qint64 discard = 0;
    // Ciphertext bytes to read after the discard; reading stops there.
    qint64 cipherLength = 0;
    // Whether those bytes run to the object's end (then the V2 footer is checked too).
    bool reachesObjectEnd = false;
    qint64 skip = 0;
    qint64 firstBlock = 0;
};

// Works out the answer for a 200 or 206 upstream head; sizes are exact, a range past the end is
// clamped and one starting at or past the end answers 416. Throws StreamingProxyError when the
// upstream answer does not fit the request (a foreign range, a length no object can have).
ProxyAnswerPlan planProxyAnswer(
    const PlainRangeRequest &request, const UpstreamRangePlan &plan, const UpstreamHead &head, bool isV2);

} // namespace halvane
