/*
 * Turns the app-lock PIN into a salted scrypt record and checks entries against it. hashAppLockPin
 * builds the record with the constants below, while verifyAppLockPin derives with the cost numbers
 * read from the record, so changing the constants does not by itself invalidate older records.
 * Both readers of a hashed record go through parse, so a malformed one never reaches derive.
 */
#include "core/applock/app_lock_pin_hash.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace halvane {

namespace {

const QString kPrefix = QStringLiteral("scrypt");
// 16 MiB of memory and some tens of milliseconds per try; a PIN has few digits, so each guess
// must cost.
constexpr quint64 kCostN = 1 << 14;
constexpr quint64 kBlockR = 8;
constexpr quint64 kParallelP = 1;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
constexpr auto kBase64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

struct Parsed
{
    quint64 n = 0;
    quint64 r = 0;
    quint64 p = 0;
    int digits = 0;
    QByteArray salt;
    QByteArray hash;
};

// A valid record has seven parts, as in scrypt$16384$8$1$6$salt$hash. On false, out may be partly
// filled and must not be used.
bool parse(const QString &stored, Parsed &out)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 7 || parts[0] != kPrefix)
        return false;
    bool okN = false, okR = false, okP = false, okD = false;
    out.n = parts[1].toULongLong(&okN);
    out.r = parts[2].toULongLong(&okR);
    out.p = parts[3].toULongLong(&okP);
    out.digits = parts[4].toInt(&okD);
    if (!okN || !okR || !okP || !okD || out.digits <= 0 || out.digits > 64)
        return false;
    // Bounds keep a tampered record from asking for gigabytes of memory.
    if (out.n < 2 || out.n > (1 << 20) || (out.n & (out.n - 1)) != 0 || out.r == 0 || out.r > 32 || out.p == 0
        || out.p > 4)
        return false;
    // By default the decoder skips invalid characters; aborting makes a damaged salt or hash fail
    // instead of decoding to other bytes.
    const auto salt = QByteArray::fromBase64Encoding(
        parts[5].toLatin1(), kBase64 | QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(
        parts[6].toLatin1(), kBase64 | QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !hash || salt.decoded.size() < 8 || hash.decoded.size() != kHashBytes)
        return false;
    out.salt = salt.decoded;
    out.hash = hash.decoded;
    return true;
}

QByteArray derive(const QByteArray &pin, const QByteArray &salt, quint64 n, quint64 r, quint64 p)
{
    QByteArray out(kHashBytes, Qt::Uninitialized);
    // scrypt needs 128 * r * (n + p + 2) bytes and fails when the limit is lower. For n 16384, r 8
    // and p 1 that is 16,780,288 bytes, and the added 1 MiB leaves some room.
    const quint64 maxMem = 128 * r * (n + p + 2) + (1 << 20);
    if (EVP_PBE_scrypt(pin.constData(), pin.size(), reinterpret_cast<const unsigned char *>(salt.constData()),
            salt.size(), n, r, p, maxMem, reinterpret_cast<unsigned char *>(out.data()), out.size())
        != 1)
        throw std::runtime_error("scrypt failed");
    return out;
}

bool equalConstantTime(const QByteArray &a, const QByteArray &b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), a.size()) == 0;
}

} // namespace

QString hashAppLockPin(const QString &pin)
{
    // The salt is new on each call, so the same PIN hashed twice gives different records; compare
    // with verifyAppLockPin, not by text.
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), salt.size()) != 1)
        throw std::runtime_error("No secure random source for the PIN salt");
    const QByteArray hash = derive(pin.toUtf8(), salt, kCostN, kBlockR, kParallelP);
    return QStringList { kPrefix, QString::number(kCostN), QString::number(kBlockR),
        QString::number(kParallelP), QString::number(pin.size()), QString::fromLatin1(salt.toBase64(kBase64)),
        QString::fromLatin1(hash.toBase64(kBase64)) }
        .join(QLatin1Char('$'));
}

bool isHashedAppLockPin(const QString &stored)
{
    // Only the prefix is tested, so a damaged record still counts as hashed and fails in parse
    // instead of being compared as a plain PIN.
    return stored.startsWith(kPrefix + QLatin1Char('$'));
}

bool verifyAppLockPin(const QString &pin, const QString &stored)
{
    if (!isHashedAppLockPin(stored))
        return equalConstantTime(pin.toUtf8(), stored.toUtf8());
    Parsed parsed;
    if (!parse(stored, parsed))
        return false;
    return equalConstantTime(derive(pin.toUtf8(), parsed.salt, parsed.n, parsed.r, parsed.p), parsed.hash);
}

int appLockPinLength(const QString &stored)
{
    if (!isHashedAppLockPin(stored))
        return int(stored.size());
    Parsed parsed;
    return parse(stored, parsed) ? parsed.digits : 0;
}

} // namespace halvane
