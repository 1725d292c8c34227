#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace halvane {

// Standard base64 with "/" written as "_" and "+" as "-"; the "=" padding stays.
QString base64UrlEncode(QByteArrayView bytes);

// Strict standard base64 with padding, as key fields and key-encryption keys are stored.
// Throws CryptoError (Format) on anything else.
QByteArray decodeBase64Strict(const QString &text);

// Base64 in either alphabet, with or without padding; false when it is not valid base64.
bool decodeBase64Lenient(const QString &text, QByteArray &out);

// True when bytes begins with every byte of prefix; an empty prefix matches anything.
bool listEquals(QByteArrayView bytes, QByteArrayView prefix);

// text without the run of any of chars at its end.
QString stripTrailingChars(const QString &text, const QString &chars);

} // namespace halvane
