// Encrypts and decrypts files and names like the application does, and measures the content
// cipher against raw libsodium. For benchmarks and checks by hand.
#include "crypto/content_decryptor.h"
#include "crypto/content_encryptor.h"
#include "crypto/content_format.h"
#include "crypto/crypto_error.h"
#include "crypto/encrypting_reader.h"
#include "crypto/key_material.h"
#include "crypto/name_cipher.h"
#include "crypto/secure_random.h"
#include "crypto/sodium_runtime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>

#include <sodium.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

using namespace halvane;

namespace {

// Size of one read from the input, 1 MiB, which is also the piece size of the streams in
// throughput().
constexpr qint64 kIoBuffer = 1 << 20;

int usage()
{
    std::fprintf(stderr,
        "usage: crypt_tool encrypt-file PASSWORD IN OUT [--v2]\n"
        "       crypt_tool decrypt-file PASSWORD IN OUT\n"
        "       crypt_tool encrypt-name PASSWORD PATH\n"
        "       crypt_tool decrypt-name PASSWORD PATH\n"
        "       crypt_tool throughput MIB\n");
    return 2;
}

// One password yields the keys for both contents and names: contentDataKey() picks the content key
// from this material, and main() cuts the two name keys out of it.
QByteArray materialFor(const QString &password)
{
    return deriveRcloneKeyMaterial(password.toUtf8());
}

// Bounded hand-over of buffers between the reading thread, the cipher and the writing thread,
// so file I/O overlaps with the cipher as it does with a network transfer.
class BufferQueue
{
public:
    // Waits while the queue is full. On a closed queue the buffer is dropped without a word, which
    // lets a blocked thread run on to its end.
    void push(QByteArray buffer)
    {
        std::unique_lock lock(m_mutex);
        m_space.wait(lock, [&] { return m_items.size() < kDepth || m_closed; });
        if (m_closed)
            return;
        m_items.push_back(std::move(buffer));
        m_ready.notify_one();
    }
    // False once the queue is closed and drained.
    bool pop(QByteArray &buffer)
    {
        // Closing does not discard what is queued: the remaining buffers are still handed out, and
        // only then does the result turn false.
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [&] { return !m_items.empty() || m_closed; });
        if (m_items.empty())
            return false;
        buffer = std::move(m_items.front());
        m_items.pop_front();
        m_space.notify_one();
        return true;
    }
    // Wakes the waiting threads on both sides, whose conditions also test m_closed. Closing twice
    // does no harm, and transformFile() does so with toCipher.
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_ready.notify_all();
        m_space.notify_all();
    }

private:
    // Must be at least 3: transformFile() fills the free queues with three buffers each before any
    // thread takes from them, and a smaller depth would block it there for good.
    static constexpr size_t kDepth = 4;

    // Guards m_items and m_closed; both conditions wait on it.
    std::mutex m_mutex;
    std::condition_variable m_ready, m_space;
    std::deque<QByteArray> m_items;
    bool m_closed = false;
};

// Reads IN, transforms each block on this thread, writes OUT; OUT is replaced only on success.
int transformFile(const QString &in, const QString &out,
    const std::function<void(QByteArrayView block, QByteArray &result)> &transform,
    const std::function<void(QByteArray &result)> &finish)
{
    QFile source(in);
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(in));
        return 1;
    }
    // Writes to a temporary file that takes the place of OUT only in commit(). Every return before
    // that leaves an existing OUT as it was.
    QSaveFile target(out);
    if (!target.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    // Buffers circulate instead of being allocated per block: fresh pages would cost more
    // than the cipher.
    BufferQueue freeIn, toCipher, freeOut, toDisk;
    for (int i = 0; i < 3; ++i) {
        freeIn.push(QByteArray(kIoBuffer, Qt::Uninitialized));
        QByteArray result;
        // Room for a block and one more sealed chunk, so output held back from an earlier block
        // fits without a new allocation.
        result.reserve(kIoBuffer + kChunkSealedSize);
        freeOut.push(std::move(result));
    }
    std::atomic_bool readFailed = false, writeFailed = false;
    std::thread reader([&] {
        QByteArray block;
        while (freeIn.pop(block)) {
            // A buffer may come back shorter after a short read, so it gets its full size again
            // first.
            block.resize(kIoBuffer);
            const qint64 n = source.read(block.data(), block.size());
            // 0 is the end of the input and a negative value an error. Both close toCipher, which
            // ends the cipher loop; the error is judged after the threads have joined.
            if (n <= 0) {
                readFailed = n < 0;
                break;
            }
            block.resize(n);
            toCipher.push(std::move(block));
        }
        toCipher.close();
    });
    std::thread writer([&] {
        QByteArray block;
        while (toDisk.pop(block)) {
            // After a failed write the loop goes on emptying the queue, or the cipher thread would
            // block on a full toDisk.
            if (target.write(block) != block.size())
                writeFailed = true;
            freeOut.push(std::move(block));
        }
    });
    int status = 0;
    try {
        QByteArray block, result;
        while (toCipher.pop(block) && freeOut.pop(result)) {
            // Empties the result but keeps its capacity, which is the point of passing the buffers
            // round.
            result.resize(0);
            transform(block, result);
            toDisk.push(std::move(result));
            freeIn.push(std::move(block));
        }
        // The last output gets a buffer of its own instead of waiting for a free one. finish()
        // must run even for an empty input, as no block passes through transform then.
        result = QByteArray();
        finish(result);
        toDisk.push(std::move(result));
    } catch (const CryptoError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        status = 1;
    }
    // All four queues are closed before the joins, since after an exception either thread may
    // still be waiting on one. The writer first writes what is left in toDisk and then ends.
    freeIn.close();
    toCipher.close();
    toDisk.close();
    freeOut.close();
    reader.join();
    writer.join();
    if (status != 0 || readFailed || writeFailed)
        return 1;
    return target.commit() ? 0 : 1;
}

int encryptFile(const QString &password, const QString &in, const QString &out, bool v2)
{
    // The encryptor keeps its state from block to block. Capturing it by reference works because
    // transformFile() calls both functions on this thread before it returns.
    ContentEncryptor encryptor = ContentEncryptor::create(v2, contentDataKey(materialFor(password)));
    return transformFile(
        in, out, [&](QByteArrayView block, QByteArray &result) { encryptor.push(block, result); },
        [&](QByteArray &result) { encryptor.finish(result); });
}

int decryptFile(const QString &password, const QString &in, const QString &out)
{
    // Takes no format flag: the decryptor is used the same way for V1 and V2 contents.
    ContentDecryptor decryptor(contentDataKey(materialFor(password)));
    return transformFile(
        in, out, [&](QByteArrayView block, QByteArray &result) { decryptor.push(block, result); },
        [&](QByteArray &result) { decryptor.finish(result); });
}

// Best of a few runs, in MB/s of plaintext.
double rate(qint64 bytes, const std::function<void()> &work)
{
    // Disturbances only make a run slower, so the shortest time is closest to the real cost.
    qint64 best = std::numeric_limits<qint64>::max();
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed());
    }
    // Bytes per nanosecond times 1000 are MB of a million bytes per second: 104,857,600 bytes in
    // 50,000,000 ns give about 2097. The minimum of 1 ns avoids a division by zero.
    return double(bytes) * 1000.0 / double(std::max<qint64>(best, 1));
}

int throughput(qint64 mib)
{
    ensureSodium();
    const qint64 size = mib * 1024 * 1024;
    // Rounded up to whole chunks; with 64 KiB chunks 1 MiB makes 16.
    const qint64 chunks = (size + kChunkPlainSize - 1) / kChunkPlainSize;
    const QByteArray plain = secureRandomBytes(size);
    const QByteArray key = secureRandomBytes(32);
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());

    // Raw libsodium on the same 64 KiB blocks, nonce counting up, into one output buffer.
    QByteArray rawSealed(size + chunks * kChunkTagSize, Qt::Uninitialized);
    QByteArray rawOpened(size, Qt::Uninitialized);
    const double rawEncrypt = rate(size, [&] {
        // Each run starts again at nonce zero and the decrypting loop counts the same way, so
        // every chunk is opened with the nonce that sealed it.
        unsigned char nonce[24] = {};
        for (qint64 i = 0; i < chunks; ++i) {
            const qint64 len = std::min<qint64>(kChunkPlainSize, size - i * kChunkPlainSize);
            crypto_secretbox_easy(reinterpret_cast<unsigned char *>(rawSealed.data()) + i * kChunkSealedSize,
                reinterpret_cast<const unsigned char *>(plain.constData()) + i * kChunkPlainSize,
                quint64(len), nonce, k);
            sodium_increment(nonce, sizeof nonce);
        }
    });
    // Needs the sealed bytes that the encrypting run left in rawSealed, so the two measurements
    // cannot change places.
    const double rawDecrypt = rate(size, [&] {
        unsigned char nonce[24] = {};
        for (qint64 i = 0; i < chunks; ++i) {
            const qint64 len = std::min<qint64>(kChunkSealedSize, rawSealed.size() - i * kChunkSealedSize);
            // A chunk that fails its tag check stops the program, as a speed for wrong output
            // would mean nothing.
            if (crypto_secretbox_open_easy(
                    reinterpret_cast<unsigned char *>(rawOpened.data()) + i * kChunkPlainSize,
                    reinterpret_cast<const unsigned char *>(rawSealed.constData()) + i * kChunkSealedSize,
                    quint64(len), nonce, k)
                != 0)
                std::abort();
            sodium_increment(nonce, sizeof nonce);
        }
    });

    std::printf("%-28s %10s %10s\n", "", "encrypt", "decrypt");
    std::printf("%-28s %10.0f %10.0f  MB/s\n", "raw crypto_secretbox_easy", rawEncrypt, rawDecrypt);

    // inMemory hands the plain bytes to the reader directly; otherwise they come through a source
    // function, which shows the price of the extra copy.
    struct Variant
    {
        const char *label;
        bool v2;
        bool inMemory;
    };
    const Variant variants[] = {
        { "stream V1", false, true },
        { "stream V1, copying source", false, false },
        { "stream V2 (with MD5)", true, true },
    };
    for (const Variant &variant : variants) {
        QByteArray object(encryptedSizeFromPlain(size, variant.v2), Qt::Uninitialized);
        const double encrypt = rate(size, [&] {
            // Made anew in each run, since the stream is moved into the reader and used up there.
            ContentCipherStream stream = ContentCipherStream::forWriting(variant.v2, key);
            EncryptingReader reader = variant.inMemory
                ? EncryptingReader(std::move(stream), plain)
                : EncryptingReader(std::move(stream), EncryptingReader::bytesSource(plain), size);
            qint64 at = 0;
            qint64 n = 0;
            // Once the object is full the request is for 0 bytes, which ends the loop. Stopping
            // short of the computed encrypted size aborts, so that size is checked as well.
            while ((n = reader.read(object.data() + at, std::min<qint64>(kIoBuffer, object.size() - at))) > 0)
                at += n;
            if (n < 0 || at != object.size())
                std::abort();
        });
        QByteArray opened;
        opened.reserve(size + kChunkSealedSize);
        const double decrypt = rate(size, [&] {
            opened.resize(0);
            ContentDecryptor decryptor(key);
            // Pieces of 1 MiB do not line up with sealed chunks, which are 64 KiB plus a tag, so
            // the decryptor has to carry a partial chunk from one push to the next.
            for (qint64 at = 0; at < object.size(); at += kIoBuffer)
                decryptor.push(
                    QByteArrayView(object).sliced(at, std::min<qint64>(kIoBuffer, object.size() - at)),
                    opened);
            decryptor.finish(opened);
        });
        // Compared outside the timed part, on the output of the last run.
        if (opened != plain)
            std::abort();
        std::printf("%-28s %10.0f %10.0f  MB/s  (%.1f%% / %.1f%% of raw)\n", variant.label, encrypt, decrypt,
            100.0 * encrypt / rawEncrypt, 100.0 * decrypt / rawDecrypt);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.first();
    try {
        // Five arguments are accepted only if the last is --v2, so the count alone can serve as
        // the flag below.
        if (command == u"encrypt-file" && (args.size() == 4 || (args.size() == 5 && args[4] == u"--v2")))
            return encryptFile(args[1], args[2], args[3], args.size() == 5);
        if (command == u"decrypt-file" && args.size() == 4)
            return decryptFile(args[1], args[2], args[3]);
        if ((command == u"encrypt-name" || command == u"decrypt-name") && args.size() == 3) {
            const QByteArray material = materialFor(args[1]);
            // Bytes 32 to 63 of the material are the name key and bytes 64 to 79 the second value
            // the name cipher needs.
            const NameCipher cipher(material.mid(32, 32), material.mid(64, 16));
            const QString result
                = command == u"encrypt-name" ? cipher.encryptPath(args[2]) : cipher.decryptPath(args[2]);
            std::printf("%s\n", result.toUtf8().constData());
            return 0;
        }
        // A word that is not a number is read as 0 and so ends in the usage text, as does a
        // negative size.
        if (command == u"throughput" && args.size() == 2 && args[1].toLongLong() > 0)
            return throughput(args[1].toLongLong());
    } catch (const CryptoError &error) {
        // Catches errors from deriving keys and from names; those thrown while a file is
        // transformed are already handled in transformFile().
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    return usage();
}
