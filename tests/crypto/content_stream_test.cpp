// Streaming use of the content cipher: slices of any size, pass-through, tampering, truncation,
// ranged reads and the pull reader.
#include "content_test_util.h"

#include "core/log_capture.h"
#include "crypto/aes_key_wrap.h"
#include "crypto/background_md5.h"
#include "crypto/content_decryptor.h"
#include "crypto/content_encryptor.h"
#include "crypto/crypto_error.h"
#include "crypto/encrypting_reader.h"
#include "crypto/md5_digest.h"
#include "crypto/secure_random.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace halvane;
using halvane::test::patternBytes;

namespace {

// The helpers below take this key by default, so a test names a key only where it needs another
// one.
const QByteArray kDataKey
    = QByteArray::fromHex("8b1d2e3f405162738495a6b7c8d9eafb0c1d2e3f405162738495a6b7c8d9eafb");

QByteArray encrypt(bool v2, const QByteArray &plain, const QByteArray &dataKey = kDataKey)
{
    ContentEncryptor encryptor = ContentEncryptor::create(v2, dataKey);
    QByteArray out = encryptor.push(plain);
    encryptor.finish(out);
    return out;
}

// Feeds the object in slices of the given sizes (cycled) and finishes.
QByteArray decryptInSlices(ContentDecryptor &decryptor, const QByteArray &object,
    const QList<qsizetype> &slices, bool atObjectEnd = true)
{
    QByteArray out;
    qsizetype at = 0;
    for (int i = 0; at < object.size(); ++i) {
        // The slice sizes repeat in a cycle, so { 7, 3, 31 } gives 7, 3, 31, 7 and so on, and min
        // cuts the last slice to what is left. The list must not be empty and needs a size above
        // zero, or the loop cannot advance.
        const qsizetype n = std::min(slices[i % slices.size()], object.size() - at);
        decryptor.push(QByteArrayView(object).sliced(at, n), out);
        // The decryptor may hold back one sealed chunk and the 33 bytes that could be a V2 footer,
        // but no more, so its memory does not grow with the object. stream() can be null, and then
        // nothing is counted as held.
        EXPECT_LE(decryptor.stream() ? decryptor.stream()->heldDecryptInput() : 0, 65552 + 33);
        at += n;
    }
    // With atObjectEnd false the input is a range that stops before the end of the object, so
    // finish must not expect a last chunk or footer.
    decryptor.finish(out, atObjectEnd);
    return out;
}

// The default slice is 1 MiB, so an object up to that size goes in with a single push.
QByteArray decrypt(const QByteArray &object, const QList<qsizetype> &slices = { 1 << 20 })
{
    ContentDecryptor decryptor(kDataKey);
    return decryptInSlices(decryptor, object, slices);
}

CryptoError::Kind failureKind(const QByteArray &object, const QByteArray &dataKey = kDataKey)
{
    try {
        ContentDecryptor decryptor(dataKey);
        // 70000 is more than a sealed chunk of 65552, so a single push can cross a chunk boundary.
        decryptInSlices(decryptor, object, { 70000 });
    } catch (const CryptoError &error) {
        return error.kind();
    }
    ADD_FAILURE() << "decrypted without error";
    // Reached only when no error came. The tests that merely rule out Argument therefore catch a
    // missing error as well as one that blames the caller.
    return CryptoError::Kind::Argument;
}

} // namespace

TEST(ContentStream, SlicesOfAnySizeGiveTheSamePlaintext)
{
    const QByteArray plain = patternBytes(3 * 65536 + 777);
    // One byte at a time, odd sizes, exactly one sealed chunk, a chunk and a footer (65552 + 33 =
    // 65585), more than a chunk, and the whole object at once.
    const QList<QList<qsizetype>> splits
        = { { 1 }, { 7, 3, 31 }, { 65552 }, { 65585 }, { 100000 }, { 1 << 22 } };
    for (const bool v2 : { false, true }) {
        // Encrypting in slices gives a decryptable object of the announced size.
        ContentEncryptor encryptor = ContentEncryptor::create(v2, kDataKey);
        QByteArray object;
        // 5000 does not divide 65536, so the slices run across the chunk boundaries and the
        // encryptor has to join their parts.
        for (qsizetype at = 0; at < plain.size(); at += 5000)
            encryptor.push(
                QByteArrayView(plain).sliced(at, std::min<qsizetype>(5000, plain.size() - at)), object);
        encryptor.finish(object);
        ASSERT_EQ(object.size(), encryptedSizeFromPlain(plain.size(), v2));
        for (const auto &split : splits) {
            if (split == QList<qsizetype> { 1 } && v2)
                continue; // one byte at a time once is enough
            EXPECT_TRUE(decrypt(object, split) == plain) << "v2=" << v2 << " slice=" << split.first();
        }
    }
}

TEST(ContentStream, ObjectsWithoutMagicPassThrough)
{
    // The cases are empty, a beginning of the magic, seven of its eight bytes, the magic with
    // version 2, and ordinary data. The lengths are given where a literal contains a zero byte.
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("R"),
        QByteArray("RCL"),
        QByteArray("RCLONE\0", 7),
        QByteArray("RCLONE\0\2rest", 12),
        QByteArray("plain text file that is long enough"),
        patternBytes(200000),
    };
    for (const QByteArray &object : cases) {
        // While the input still matches the magic, as RCL does to its end, the decryptor cannot
        // tell whether it is plain. Bytes it held back for that reason must come out at the latest
        // in finish, in order and complete.
        ContentDecryptor decryptor(std::nullopt);
        EXPECT_TRUE(decryptInSlices(decryptor, object, { 1, 2, 5 }) == object)
            << object.left(12).toHex().constData();
        EXPECT_EQ(decryptor.format(), ContentFormat::Plain);
    }
}

TEST(ContentStream, APlainObjectOfAnEncryptedProfileIsReadButLoggedByKey)
{
    test::InstanceLogCapture log;
    // The second object has only 4 bytes, fewer than the magic, so it is known to be plain only at
    // finish. The warning must come on that path too.
    for (const QByteArray &object : { QByteArray("an older plain upload"), QByteArray("tiny") }) {
        ContentDecryptor decryptor(kDataKey, std::nullopt, QStringLiteral("photos/old.txt"));
        EXPECT_EQ(decryptInSlices(decryptor, object, { 3 }), object);
    }
    // Without a data key (a profile without encryption) plain is normal and not logged.
    ContentDecryptor unencrypted(std::nullopt, std::nullopt, QStringLiteral("photos/plain.txt"));
    decryptInSlices(unencrypted, QByteArray("plain profile"), { 4 });
    const auto warnings = log.atLevel(LogLevel::Warning);
    // One warning for each of the two objects read with a key. The first object arrives in seven
    // slices of 3 bytes, so a warning repeated per slice would show here.
    ASSERT_EQ(warnings.size(), 2);
    for (const LogRecord &record : warnings)
        EXPECT_EQ(record.message,
            QStringLiteral(
                "Object of an encrypted profile has no encryption header, read as plain: photos/old.txt"));
}

TEST(ContentStream, AStreamEndingInsideTheHeaderIsTruncated)
{
    for (const bool v2 : { false, true }) {
        const QByteArray object = encrypt(v2, "hello");
        // The cuts fall right after the magic and version, inside the nonce, and one byte before
        // the end of the header.
        for (const qsizetype keep : { qsizetype(8), qsizetype(20), contentHeaderSize(v2) - 1 }) {
            // Even when the header arrives one byte at a time, it is recognised, then found cut.
            ContentDecryptor decryptor(kDataKey);
            try {
                decryptInSlices(decryptor, object.left(keep), { 1 });
                ADD_FAILURE() << "accepted " << keep;
            } catch (const CryptoError &error) {
                EXPECT_EQ(error.kind(), CryptoError::Kind::Truncated);
            }
            // Once the magic is recognised, a cut object must not be handed out as plain data.
            EXPECT_NE(decryptor.format(), ContentFormat::Plain);
        }
    }
}

TEST(ContentStream, AFlippedByteAnywhereFails)
{
    for (const bool v2 : { false, true }) {
        const QByteArray object = encrypt(v2, patternBytes(3 * 65536 + 10));
        const qsizetype header = contentHeaderSize(v2);
        // Bytes 0 to 7 are not in the list, since an object without the magic is passed through as
        // plain. The nonce starts at byte 8.
        QList<qsizetype> offsets = { 9 }; // the nonce
        // In each chunk one offset lies in the 16-byte tag at its start and one in the data behind
        // it. The last chunk has only 10 + 16 = 26 bytes, hence 20 there and not 60000.
        for (int chunk = 0; chunk < 4; ++chunk)
            offsets << header + chunk * 65552 + 5 << header + chunk * 65552 + (chunk < 3 ? 60000 : 20);
        if (v2)
            offsets << 40 << object.size() - 20 << object.size() - 33; // wrapped key, footer seal, hash kind
        for (const qsizetype at : offsets) {
            QByteArray damaged = object;
            damaged[at] = char(damaged[at] ^ 0x20);
            const CryptoError::Kind kind = failureKind(damaged);
            // Format is accepted as well, because a damaged wrapped key is reported by the key
            // unwrap with that kind.
            EXPECT_TRUE(kind == CryptoError::Kind::Authentication || kind == CryptoError::Kind::Format)
                << "v2=" << v2 << " at=" << at;
        }
    }
}

TEST(ContentStream, WrongKeysFail)
{
    const QByteArray other = secureRandomBytes(32);
    // V1 stores no wrapped key, so a wrong key is noticed only when the first chunk does not open.
    EXPECT_EQ(failureKind(encrypt(false, "content"), other), CryptoError::Kind::Authentication);
    // V2: the wrapped content key does not open under another data key.
    try {
        ContentDecryptor decryptor(other);
        decryptInSlices(decryptor, encrypt(true, "content"), { 100 });
        FAIL();
    } catch (const CryptoError &error) {
        // The message of the failed key unwrap has to reach the caller of the decryptor.
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Invalid key IV: ")));
    }
    // An encrypted object on a profile without a password is the caller's error, not plain data.
    ContentDecryptor noKey(std::nullopt);
    EXPECT_THROW(decryptInSlices(noKey, encrypt(false, "content"), { 100 }), CryptoError);
}

TEST(ContentStream, V2ObjectCutAtAChunkBoundaryFails)
{
    // Three full chunks, all sealed with flag 0, so no chunk marks the end and only the footer
    // does.
    const QByteArray object = encrypt(true, patternBytes(3 * 65536));
    const qsizetype header = 75;
    // Cuts that leave whole chunks, with or without 33 stray bytes of the next chunk that
    // would pass for a footer if the footer were not opened.
    const qsizetype cuts[]
        = { header + 65552, header + 2 * 65552, header + 65552 + 33, header + 2 * 65552 + 33, header + 33 };
    // After a cut at header + 65552 + 33 the first chunk is whole and 33 bytes of the second stand
    // where a footer would. Their seal was made as part of a chunk, so they do not open as a
    // footer. The test leaves the exact kind open but rules out Argument.
    for (const qsizetype cut : cuts)
        EXPECT_NE(failureKind(object.left(cut)), CryptoError::Kind::Argument) << cut;
}

TEST(ContentStream, ShortTailsAreTruncated)
{
    const QByteArray v1 = encrypt(false, patternBytes(65536 + 100));
    EXPECT_EQ(failureKind(v1.left(32 + 65552 + 10)), CryptoError::Kind::Truncated); // tag cut
    EXPECT_EQ(failureKind(v1.left(32 + 65552 + 16)), CryptoError::Kind::Truncated); // a tag without data
    // The last chunk is one byte short but still longer than its tag, so it is tried, and its seal
    // fails.
    EXPECT_EQ(failureKind(v1.left(v1.size() - 1)), CryptoError::Kind::Authentication);
    const QByteArray v2 = encrypt(true, patternBytes(100));
    EXPECT_EQ(failureKind(v2.left(75 + 20)), CryptoError::Kind::Truncated); // less than a footer
    // The footer is the last 33 bytes, so one byte less moves the place where it begins, and its
    // seal no longer fits. Extra bytes after it have the same effect.
    EXPECT_NE(failureKind(v2.left(v2.size() - 1)), CryptoError::Kind::Argument);
    EXPECT_NE(failureKind(v2 + "xx"), CryptoError::Kind::Argument); // bytes after the footer
}

TEST(ContentStream, V2ChecksumMismatchFails)
{
    // A writer with the key that seals a footer for other content.
    ContentCipherStream stream = ContentCipherStream::forWriting(true, kDataKey);
    QByteArray object = stream.contentHeader();
    // The true marks these bytes as the last of the content, so the short chunk is sealed with the
    // final flag.
    stream.encryptContentChunks("actual content", true, object);
    // The digest is not that of the content, but the footer is sealed with the right key and
    // nonce. All seals open, and only the comparison of the MD5 can fail.
    object += stream.encryptContentFooter(QByteArray(16, '\0'));
    try {
        decrypt(object);
        FAIL();
    } catch (const CryptoError &error) {
        EXPECT_EQ(error.kind(), CryptoError::Kind::Authentication);
    }
}

TEST(ContentStream, ShareContentKeyReplacesTheWrappedKey)
{
    ContentEncryptor encryptor = ContentEncryptor::create(true, kDataKey);
    QByteArray object = encryptor.push("shared");
    encryptor.finish(object);
    const QByteArray shareKey = secureRandomBytes(32);
    // The object stays as it is and only its content key is wrapped again, now under the share
    // key. The decryptor has to use this wrap and not the one in the header, which the share key
    // does not open.
    const QByteArray shareWrapped
        = aesKeyWrap(encryptor.stream().contentKey(), QString::fromLatin1(shareKey.toBase64()));
    ContentDecryptor decryptor(shareKey, shareWrapped);
    EXPECT_EQ(decryptInSlices(decryptor, object, { 50 }), QByteArray("shared"));
}

TEST(ContentStream, RangedReadsStartAtAnyChunk)
{
    // Five full chunks and a short one, so the chunk numbers run from 0 to 5.
    const QByteArray plain = patternBytes(5 * 65536 + 1234);
    for (const bool v2 : { false, true }) {
        ContentEncryptor encryptor = ContentEncryptor::create(v2, kDataKey);
        QByteArray object = encryptor.push(plain);
        encryptor.finish(object);
        const ContentCipherStream &state = encryptor.stream();
        const qsizetype header = contentHeaderSize(v2);
        for (quint64 first = 0; first <= 5; ++first) {
            // Chunk k begins at header + k * 65552 in the object and at k * 65536 in the
            // plaintext. For k = 5 in V2 that is 75 + 327760 = 327835 and 327680, with 1234 bytes
            // of plaintext left.
            const QByteArray tail = object.mid(header + qsizetype(first) * 65552);
            // A range carries no header, so key and base nonce are passed in, and the chunk number
            // sets the nonce counter. A V2 tail ends with a footer whose MD5 covers the whole
            // content, and reading from a later chunk has to succeed although it sees only a part.
            ContentDecryptor toEnd
                = ContentDecryptor::forRange(v2, state.contentKey(), state.baseNonce(), first);
            EXPECT_TRUE(decryptInSlices(toEnd, tail, { 40000 }) == plain.mid(qsizetype(first) * 65536))
                << "v2=" << v2 << " first=" << first;
        }
        // A middle range of whole chunks, stopping before the end.
        const QByteArray middle = object.mid(header + 2 * 65552, 2 * 65552);
        ContentDecryptor range = ContentDecryptor::forRange(v2, state.contentKey(), state.baseNonce(), 2);
        EXPECT_TRUE(decryptInSlices(range, middle, { 30000 }, false) == plain.mid(2 * 65536, 2 * 65536));
        // The same range cut inside a chunk.
        ContentDecryptor cut = ContentDecryptor::forRange(v2, state.contentKey(), state.baseNonce(), 2);
        // The second chunk of the range ends after 100 bytes, which must not pass for a short last
        // chunk.
        EXPECT_THROW(decryptInSlices(cut, middle.left(65552 + 100), { 30000 }, false), CryptoError);
        // The wrong start chunk does not open.
        ContentDecryptor wrong = ContentDecryptor::forRange(v2, state.contentKey(), state.baseNonce(), 3);
        // The data starts with chunk 2 but is opened with the nonce of chunk 3, so bytes from
        // another place in the object cannot be returned.
        EXPECT_THROW(decryptInSlices(wrong, middle, { 30000 }, false), CryptoError);
    }
}

TEST(EncryptingReader, YieldsTheObjectForAnyBufferSize)
{
    for (const bool v2 : { false, true }) {
        for (const qint64 n : { qint64(0), qint64(65536), qint64(2 * 65536 + 5) }) {
            const QByteArray plain = patternBytes(n, 7);
            for (const qint64 bufferSize : { qint64(1), qint64(1000), qint64(65552), qint64(1 << 20) }) {
                for (const bool inMemory : { false, true }) {
                    // Both ways of feeding the reader are tried: the plaintext held in memory, and
                    // a source function with the size announced beside it.
                    EncryptingReader reader = inMemory
                        ? EncryptingReader(ContentCipherStream::forWriting(v2, kDataKey), plain)
                        : EncryptingReader(ContentCipherStream::forWriting(v2, kDataKey),
                            EncryptingReader::bytesSource(plain), n);
                    QByteArray object;
                    QByteArray buffer(bufferSize, Qt::Uninitialized);
                    qint64 got = 0;
                    // read gives 0 at the end and -1 on failure, and both leave the loop. The
                    // value of got afterwards tells them apart, and only the got bytes of the
                    // buffer are valid.
                    while ((got = reader.read(buffer.data(), bufferSize)) > 0)
                        object.append(buffer.constData(), got);
                    ASSERT_EQ(got, 0) << reader.errorString().toStdString();
                    EXPECT_EQ(object.size(), reader.encryptedSize());
                    EXPECT_TRUE(decrypt(object) == plain)
                        << "v2=" << v2 << " n=" << n << " buffer=" << bufferSize << " memory=" << inMemory;
                }
            }
        }
    }
}

TEST(EncryptingReader, ASourceOfAnotherSizeFails)
{
    // The device holds 100 bytes, so the first size is one too small, the second one too large,
    // and the third promises a second chunk that never comes.
    for (const qint64 announced : { qint64(99), qint64(101), qint64(70000) }) {
        QBuffer device;
        device.setData(patternBytes(100));
        device.open(QIODevice::ReadOnly);
        EncryptingReader reader(ContentCipherStream::forWriting(false, kDataKey),
            EncryptingReader::deviceSource(&device), announced);
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        qint64 got = 0;
        // Some bytes may come out before the mismatch is noticed, so the loop drains the reader
        // and looks at the last result only.
        while ((got = reader.read(buffer.data(), buffer.size())) > 0) { }
        EXPECT_EQ(got, -1) << announced;
        EXPECT_FALSE(reader.errorString().isEmpty());
    }
    EncryptingReader failing(
        ContentCipherStream::forWriting(false, kDataKey), [](char *, qint64) -> qint64 { return -1; });
    QByteArray buffer(100, Qt::Uninitialized);
    EXPECT_EQ(failing.read(buffer.data(), buffer.size()), -1);
    // The error has to last. A 0 here would look like a regular end of the object.
    EXPECT_EQ(failing.read(buffer.data(), buffer.size()), -1);
}

TEST(BackgroundMd5, SameDigestAsOneThreadForAnySizeAndSlicing)
{
    // Around the hand-over buffer (256 KiB) and past the buffers in flight.
    for (const qsizetype n : { qsizetype(0), qsizetype(1), qsizetype(65536), qsizetype(262143),
             qsizetype(262144), qsizetype(262145), qsizetype(5 * 262144 + 3) }) {
        const QByteArray plain = patternBytes(n, 3);
        Md5Digest reference;
        reference.addData(plain);
        const QByteArray expected = reference.result();
        // Many tiny pieces, pieces that divide the 256 KiB buffer evenly, and one piece larger
        // than any of the inputs. For n = 0 nothing is added, and the digest must be that of empty
        // input.
        for (const qsizetype slice : { qsizetype(7), qsizetype(65536), qsizetype(1 << 22) }) {
            BackgroundMd5 md5;
            for (qsizetype at = 0; at < n; at += slice)
                md5.addData(QByteArrayView(plain).sliced(at, std::min(slice, n - at)));
            EXPECT_EQ(md5.result().toHex(), expected.toHex()) << "n=" << n << " slice=" << slice;
        }
    }
    // Dropped with work in flight: the worker stops.
    BackgroundMd5 unfinished;
    // result() is not called, so the object is destroyed with data still to hash. A destructor
    // that could not stop the worker would hang the test here.
    unfinished.addData(patternBytes(3 * 262144));
}

TEST(ContentStream, V2RoundTripsAtBlockBoundariesThroughEncryptorAndReader)
{
    // The sizes lie around one chunk, at exactly four chunks and one byte above (4 * 65536 + 1 =
    // 262145), and past seventeen chunks.
    for (const qint64 n : { qint64(65535), qint64(65536), qint64(65537), qint64(4 * 65536), qint64(262145),
             qint64(17 * 65536 + 3) }) {
        const QByteArray plain = patternBytes(n, 11);
        for (const qsizetype slice : { qsizetype(1000), qsizetype(65536) }) {
            ContentEncryptor encryptor = ContentEncryptor::create(true, kDataKey);
            QByteArray object;
            for (qsizetype at = 0; at < n; at += slice)
                encryptor.push(QByteArrayView(plain).sliced(at, std::min<qint64>(slice, n - at)), object);
            encryptor.finish(object);
            EXPECT_EQ(object.size(), encryptedSizeFromPlain(n, true));
            // The decryptor checks the footer's MD5 against the plaintext.
            EXPECT_TRUE(decrypt(object, { 65552, 33 }) == plain) << "n=" << n << " slice=" << slice;
        }
        EncryptingReader reader(ContentCipherStream::forWriting(true, kDataKey), plain);
        // The buffer has exactly the announced size. Once it is full the length asked for is 0,
        // and the 0 returned for that ends the loop.
        QByteArray object(reader.encryptedSize(), Qt::Uninitialized);
        qint64 at = 0;
        qint64 got = 0;
        while ((got = reader.read(object.data() + at, std::min<qint64>(1 << 20, object.size() - at))) > 0)
            at += got;
        ASSERT_EQ(got, 0) << reader.errorString().toStdString();
        EXPECT_TRUE(decrypt(object) == plain) << "reader n=" << n;
    }
}
