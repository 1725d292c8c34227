/*
 * Translates between plaintext ranges and the sealed blocks that hold them. The player's Range
 * header is parsed first, then planned as a request for whole blocks; once the storage has
 * answered, its status and sizes are checked against that plan to give the player's status,
 * headers and the exact count of ciphertext bytes to read. The functions share no changing state,
 * but planProxyAnswer needs the same request, plan and isV2 that the upstream request was made
 * from.
 */
#include "media/streaming_range.h"

#include "crypto/content_format.h"
#include "crypto/crypto_error.h"

#include <QRegularExpression>

namespace halvane {

namespace {

std::optional<qint64> parseDecimal(const QByteArray &text)
{
    // Eighteen digits stay below the qint64 limit of about 9.2e18, so the conversion cannot
    // overflow; a sign or an inner space is refused by the digit test.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    return text.toLongLong();
}

} // namespace

PlainRangeRequest parsePlainRange(const QByteArray &rangeHeader)
{
    PlainRangeRequest request;
    const QByteArray value = rangeHeader.trimmed();
    // No header leaves present false and start 0, which the planning below treats as the whole
    // object.
    if (value.isEmpty())
        return request;
    const QString invalid = QStringLiteral("Unsupported range: %1").arg(QString::fromLatin1(value.left(64)));
    if (!value.startsWith("bytes="))
        throw StreamingProxyError(invalid);
    // "bytes=100-199" gives the spec "100-199", start 100 and end 199. A suffix range such as
    // "-500" fails on its empty start, and a list such as "0-1,5-6" fails because the end text
    // "1,5-6" is not all digits.
    const QByteArray spec = value.mid(6).trimmed();
    const qsizetype dash = spec.indexOf('-');
    if (dash < 0)
        throw StreamingProxyError(invalid);
    const auto start = parseDecimal(spec.left(dash).trimmed());
    if (!start)
        throw StreamingProxyError(invalid);
    request.present = true;
    request.start = *start;
    const QByteArray endText = spec.mid(dash + 1).trimmed();
    if (!endText.isEmpty()) {
        const auto end = parseDecimal(endText);
        if (!end || *end < *start)
            throw StreamingProxyError(invalid);
        request.end = *end;
    }
    return request;
}

QByteArray UpstreamRangePlan::rangeHeader() const
{
    QByteArray header = "bytes=" + QByteArray::number(upstreamStart) + '-';
    if (upstreamEnd)
        header += QByteArray::number(*upstreamEnd);
    return header;
}

UpstreamRangePlan planUpstreamRange(const PlainRangeRequest &request, bool isV2)
{
    const qint64 header = contentHeaderSize(isV2);
    UpstreamRangePlan plan;
    // A block can only be decrypted whole, so the start is split into a block number and an offset
    // in it: a start of 2 * kChunkPlainSize + 5 gives firstBlock 2 and skip 5. The content header
    // lies before block 0 and is never part of the asked range.
    plan.skip = request.start % kChunkPlainSize;
    plan.firstBlock = request.start / kChunkPlainSize;
    plan.upstreamStart = header + plan.firstBlock * kChunkSealedSize;
    // A V2 object's footer follows its last block and may reach past the next block boundary:
    // its bytes are asked too, in case the block holding E is the last one.
    if (request.end)
        plan.upstreamEnd
            = header + (*request.end / kChunkPlainSize + 1) * kChunkSealedSize - 1 + (isV2 ? kFooterSize : 0);
    return plan;
}

bool parseContentRange(const QByteArray &value, UpstreamHead &head)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*bytes\\s+(\\d{1,18})-(\\d{1,18})/(\\d{1,18}|\\*)\\s*$"));
    const auto match = pattern.match(QString::fromLatin1(value));
    if (!match.hasMatch())
        return false;
    // The head is written only after a full match; for "*" the total is left untouched, and
    // planProxyAnswer refuses a 206 that has none.
    head.rangeStart = match.captured(1).toLongLong();
    head.rangeEnd = match.captured(2).toLongLong();
    if (match.captured(3) != QStringLiteral("*"))
        head.total = match.captured(3).toLongLong();
    return true;
}

ProxyAnswerPlan planProxyAnswer(
    const PlainRangeRequest &request, const UpstreamRangePlan &plan, const UpstreamHead &head, bool isV2)
{
    ProxyAnswerPlan answer;
    answer.skip = plan.skip;
    answer.firstBlock = plan.firstBlock;
    qint64 encryptedTotal = 0;
    qint64 cipherEnd = 0; // exclusive offset in the object of the last byte the upstream sends
    if (head.status == 206) {
        if (!head.rangeStart || !head.rangeEnd || !head.total)
            throw StreamingProxyError(QStringLiteral("The storage answered a range without its total size"));
        // A 206 body is read with no discard, so its first byte must be the first byte of
        // firstBlock, or the blocks would be cut at wrong places.
        if (*head.rangeStart != plan.upstreamStart)
            throw StreamingProxyError(QStringLiteral("The storage answered a different range than asked"));
        if (head.contentLength && *head.contentLength != *head.rangeEnd - *head.rangeStart + 1)
            throw StreamingProxyError(
                QStringLiteral("The storage's content length does not match its range"));
        encryptedTotal = *head.total;
        cipherEnd = *head.rangeEnd + 1;
    } else if (head.status == 200) {
        // A whole object from byte 0, also when a range was asked and the storage ignored it.
        if (!head.contentLength)
            throw StreamingProxyError(QStringLiteral("Missing content-length in the client response"));
        encryptedTotal = *head.contentLength;
        // The body starts at the object's first byte, so the content header and the blocks before
        // firstBlock are dropped. Capping cipherEnd at the planned end lets the rest of the
        // function treat this answer like a 206.
        answer.discard = plan.upstreamStart;
        cipherEnd = plan.upstreamEnd ? std::min(*plan.upstreamEnd + 1, encryptedTotal) : encryptedTotal;
    } else {
        throw StreamingProxyError(QStringLiteral("Unexpected storage status %1").arg(head.status));
    }
    try {
        answer.plainTotal = plainSizeFromEncrypted(encryptedTotal, isV2);
    } catch (const CryptoError &) {
        throw StreamingProxyError(
            QStringLiteral("The object's size (%1 bytes) is not that of an encrypted object")
                .arg(encryptedTotal));
    }
    const qint64 total = answer.plainTotal;
    // An empty object answers 416 to "bytes=0-", but 200 with length 0 when no range was sent.
    if (request.present && request.start >= total) {
        answer.status = 416;
        answer.contentLength = 0;
        answer.contentRange = "bytes */" + QByteArray::number(total);
        return answer;
    }
    // With a total of 1000, a request for 900-5000 ends at 999 and gives length 100 and "bytes
    // 900-999/1000". For an empty object the end is -1 and the length 0.
    const qint64 end = request.end ? std::min(*request.end, total - 1) : total - 1;
    answer.contentLength = std::max<qint64>(0, end - request.start + 1);
    answer.status = request.present ? 206 : 200;
    if (request.present)
        answer.contentRange = "bytes " + QByteArray::number(request.start) + '-' + QByteArray::number(end)
            + '/' + QByteArray::number(total);
    // Whole blocks up to the one holding the last wanted byte, at most to where the upstream stops;
    // when that is the object's last block, to the object's end (with a V2 object's footer).
    const qint64 header = contentHeaderSize(isV2);
    const qint64 endBlock = std::max<qint64>(end, 0) / kChunkPlainSize;
    const bool endsInLastBlock = total == 0 || endBlock >= (total - 1) / kChunkPlainSize;
    const qint64 lastBlockEnd = endsInLastBlock ? encryptedTotal : header + (endBlock + 1) * kChunkSealedSize;
    // The extra footer bytes asked for a V2 object stay unread when the wanted blocks stop before
    // the object's last one, since lastBlockEnd is then the smaller bound.
    const qint64 wantedEnd = std::min(cipherEnd, std::max(lastBlockEnd, plan.upstreamStart));
    // An answer without content needs no block, so only one with content fails when the storage
    // stops early.
    if (answer.contentLength > 0 && wantedEnd < lastBlockEnd)
        throw StreamingProxyError(QStringLiteral("The storage answered a shorter range than asked"));
    answer.cipherLength = std::max<qint64>(0, wantedEnd - plan.upstreamStart);
    answer.reachesObjectEnd = wantedEnd >= encryptedTotal;
    return answer;
}

} // namespace halvane
