/*
 * Downloads one stored object over several parallel range requests into a single file descriptor.
 * A small first request learns the size, the format and the ETag; the object is then cut into
 * parts, and each part runs on its own thread with its own HttpClient and, for V1 content, its own
 * decryptor started at the part's first chunk. The threads share the descriptor, the progress
 * count, the stop token and the first failure. The caller blocks until they have all joined, and
 * then gets the probe's headers or an exception.
 */
#include "transfers/ranged_download.h"

#include "crypto/content_cipher_stream.h"
#include "crypto/content_decryptor.h"
#include "crypto/content_format.h"
#include "s3/replies/storage_operation_error.h"
#include "transfers/s3_get_object_download.h"

#include <QRegularExpression>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace halvane {

namespace {

// first and last count stored bytes, while plainOffset counts bytes of the output file. For plain
// content first equals plainOffset; for V1 they differ, as the stored form has a header and its
// chunks are counted in kChunkSealedSize, not kChunkPlainSize.
struct Part
{
    qint64 first = 0; // byte range of the stored object, inclusive
    qint64 last = 0;
    qint64 plainOffset = 0;
    quint64 firstChunk = 0;
    bool reachesEnd = false;
};

// "bytes FIRST-LAST/TOTAL" of a reply; false when absent or malformed.
bool parseContentRange(const HttpHeaders &headers, qint64 &first, qint64 &last, qint64 &total)
{
    static const QRegularExpression pattern(QStringLiteral("^bytes (\\d+)-(\\d+)/(\\d+)$"));
    for (const auto &[name, value] : headers) {
        if (name.compare("content-range", Qt::CaseInsensitive) != 0)
            continue;
        const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(value.trimmed()));
        if (!match.hasMatch())
            return false;
        first = match.captured(1).toLongLong();
        last = match.captured(2).toLongLong();
        total = match.captured(3).toLongLong();
        return true;
    }
    return false;
}

HttpRequest withRange(HttpRequest get, qint64 first, qint64 last)
{
    get.headers.removeIf([](const auto &h) { return h.first.compare("range", Qt::CaseInsensitive) == 0; });
    get.headers.append({ "range", "bytes=" + QByteArray::number(first) + '-' + QByteArray::number(last) });
    return get;
}

void writeAt(int fd, const QByteArray &bytes, qint64 &offset)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // pwrite takes its own position and leaves the descriptor's alone, so parts can write at
        // the same time. It may write less than asked, hence the loop; offset moves along and is
        // ready for the part's next block.
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(offset));
        if (n <= 0)
            throw StorageOperationError(QStringLiteral("Writing the file failed"));
        done += n;
        offset += n;
    }
}

} // namespace

// An empty result means that the object was not fetched in ranges and that nothing has been
// written to the descriptor; once the parts have started, failures are thrown and the file may
// hold some of the parts already.
std::optional<HttpHeaders> downloadInRanges(const RangedDownload &download)
{
    // The probe: enough for either header, and the object's size from Content-Range.
    const qint64 probeSize = contentHeaderSizeV2;
    QByteArray probe;
    HttpCallbacks probeCallbacks;
    probeCallbacks.cancel = download.cancel;
    probeCallbacks.bodySink = [&](const char *data, qsizetype size) {
        // One byte more than asked for is kept, which is enough to make the size check fail for a
        // body that is too long.
        probe.append(data, std::min<qsizetype>(size, probeSize + 1 - probe.size()));
        // A service that ignores the range sends the whole object: stop at once.
        return probe.size() <= probeSize;
    };
    HttpResponse head;
    try {
        HttpClient http;
        head = http.send(withRange(download.get, 0, probeSize - 1), probeCallbacks);
    } catch (const HttpError &) {
        if (download.cancel.isCancelled())
            throw StorageOperationError(QStringLiteral("Download cancelled"));
        return std::nullopt;
    }
    qint64 first = 0, last = 0, total = 0;
    // An object shorter than the probe passes: if its total is 10, the reply has to say bytes
    // 0-9/10 and bring a body of 10 bytes.
    if (head.status != 206 || !parseContentRange(head.headers, first, last, total) || first != 0
        || probe.size() != std::min(probeSize, total) || last + 1 != probe.size())
        return std::nullopt;

    // Every part must come from the object the probe saw: one replaced meanwhile fails its parts
    // (412) instead of mixing two objects in one file.
    // Services that ignore If-Match still name the object they sent: the ETags must agree too.
    HttpRequest partGet = download.get;
    const QByteArray etag = head.header("etag");
    if (!etag.isEmpty())
        partGet.headers.append({ "if-match", etag });

    const ContentFormat format = detectContentFormat(probe);
    if (format == ContentFormat::V2)
        return std::nullopt;
    std::vector<Part> parts;
    qint64 plainSize = total;
    const int streams = std::max(1, download.streams);
    std::optional<ContentCipherStream> cipher;
    if (format == ContentFormat::V1) {
        if (!download.dataKey)
            throw MissingEncryptionKeyError();
        plainSize = plainSizeFromEncrypted(total, false); // an impossible size fails here, as CryptoError
        cipher.emplace(ContentCipherStream::forReading(probe.left(contentHeaderSizeV1), *download.dataKey));
        // Rounded up, so a short last chunk counts as one. With 10 chunks and 4 streams perPart is
        // 3, and the parts start at chunks 0, 3, 6 and 9, the last with one chunk. Parts are cut
        // at chunk borders, as each decryptor starts at a whole chunk. Content with no chunks
        // gives no parts and no threads.
        const qint64 chunks = (total - contentHeaderSizeV1 + kChunkSealedSize - 1) / kChunkSealedSize;
        const qint64 perPart = std::max<qint64>(1, (chunks + streams - 1) / streams);
        for (qint64 c = 0; c < chunks; c += perPart) {
            Part part;
            part.firstChunk = quint64(c);
            part.first = contentHeaderSizeV1 + c * kChunkSealedSize;
            part.last = std::min(total, contentHeaderSizeV1 + (c + perPart) * kChunkSealedSize) - 1;
            part.plainOffset = c * kChunkPlainSize;
            part.reachesEnd = part.last == total - 1;
            parts.push_back(part);
        }
    } else {
        // With a total of 10 bytes and 4 streams this gives 0-2, 3-5, 6-8 and 9-9, at most one
        // part per stream.
        const qint64 perPart = std::max<qint64>(1, (total + streams - 1) / streams);
        for (qint64 at = 0; at < total; at += perPart) {
            Part part;
            part.first = at;
            part.last = std::min(total, at + perPart) - 1;
            part.plainOffset = at;
            part.reachesEnd = part.last == total - 1;
            parts.push_back(part);
        }
    }

    // The blocks are reserved up front (the file's size stays as written): the parts' writes then
    // take no block allocation of their own, which they would otherwise do under the file's lock.
    ::fallocate(download.fileDescriptor, FALLOC_FL_KEEP_SIZE, 0, off_t(plainSize));

    // Starts at the size of the V1 header, which the parts do not fetch again, so that a full
    // download ends at the total.
    std::atomic<qint64> received { format == ContentFormat::V1 ? contentHeaderSizeV1 : 0 };
    std::mutex progressMutex;
    const auto reportProgress = [&](qint64 bytes) {
        const qint64 now = received += bytes;
        if (download.onProgress) {
            std::lock_guard lock(progressMutex);
            download.onProgress(now);
        }
    };
    reportProgress(0);
    // A failed part stops the others; the first failure is the one reported.
    CancelToken stopAll;
    std::mutex failureMutex;
    std::exception_ptr failure;
    // The error is stored before the others are cancelled, so the cancellation errors that follow
    // in other parts find failure set and are dropped.
    const auto fail = [&](std::exception_ptr error) {
        std::lock_guard lock(failureMutex);
        if (!failure)
            failure = error;
        stopAll.cancel();
    };

    const auto runPart = [&](const Part &part) {
        // An exception that leaves a std::thread ends the program, so each one is caught here and
        // handed to fail.
        try {
            std::optional<ContentDecryptor> decryptor;
            if (cipher)
                decryptor.emplace(ContentDecryptor::forRange(
                    false, cipher->contentKey(), cipher->baseNonce(), part.firstChunk));
            qint64 offset = part.plainOffset;
            qint64 got = 0;
            HttpResponse partHead;
            QByteArray out;
            HttpCallbacks callbacks;
            callbacks.cancel = stopAll;
            callbacks.onHead = [&](const HttpResponse &response) { partHead = response; };
            std::exception_ptr sinkFailure;
            // Nothing is thrown through libcurl: a failure is kept and ends the part.
            callbacks.bodySink = [&](const char *data, qsizetype size) {
                try {
                    // The body of an error reply must not reach the file, so the status from
                    // onHead is checked before a block is written.
                    if (download.cancel.isCancelled() || partHead.status != 206)
                        return false;
                    got += size;
                    if (decryptor) {
                        out.clear();
                        decryptor->push(QByteArrayView(data, size), out);
                        writeAt(download.fileDescriptor, out, offset);
                    } else {
                        writeAt(download.fileDescriptor, QByteArray::fromRawData(data, size), offset);
                    }
                    reportProgress(size);
                    return true;
                } catch (...) {
                    sinkFailure = std::current_exception();
                    return false;
                }
            };
            // A stalled part still sees the user's cancel.
            callbacks.onProgress = [&](qint64, qint64, qint64, qint64) {
                if (download.cancel.isCancelled())
                    stopAll.cancel();
            };
            HttpClient http;
            HttpResponse response;
            try {
                response = http.send(withRange(partGet, part.first, part.last), callbacks);
            } catch (const HttpError &) {
                if (sinkFailure)
                    std::rethrow_exception(sinkFailure);
                throw;
            }
            if (sinkFailure)
                std::rethrow_exception(sinkFailure);
            qint64 a = 0, b = 0, t = 0;
            if (response.status != 206 || !parseContentRange(response.headers, a, b, t) || a != part.first
                || b != part.last || t != total)
                throw StorageOperationError(
                    QStringLiteral("Error status code: %1 for a part of the object").arg(response.status));
            if (response.header("etag") != etag)
                throw StorageOperationError(QStringLiteral("The object changed during the download"));
            if (got != part.last - part.first + 1)
                throw StorageOperationError(
                    QStringLiteral("Error incorrect size: %1 != %2").arg(got).arg(part.last - part.first + 1));
            if (decryptor) {
                out.clear();
                decryptor->finish(out, part.reachesEnd);
                writeAt(download.fileDescriptor, out, offset);
            }
        } catch (...) {
            fail(std::current_exception());
        }
    };

    std::vector<std::thread> threads;
    threads.reserve(parts.size());
    for (const Part &part : parts)
        threads.emplace_back(runPart, part);
    // The threads use locals of this function by reference, so they have to be joined before it
    // returns or throws.
    for (std::thread &thread : threads)
        thread.join();
    // Checked before failure, so that a cancel by the user is reported as such and not as the
    // error it caused in some part.
    if (download.cancel.isCancelled())
        throw StorageOperationError(QStringLiteral("Download cancelled"));
    if (failure)
        std::rethrow_exception(failure);
    // These describe the probe: a content-range or content-length in them is that of the first
    // request, not of the whole object.
    return head.headers;
}

} // namespace halvane
