/*
 * Keeps a std::string copy of the message so that what() can return a pointer that lives as long
 * as the error.
 */
#include "crypto/crypto_error.h"

namespace halvane {

CryptoError::CryptoError(Kind kind, const QString &message)
    : m_kind(kind)
    , m_message(message)
    , m_what(message.toStdString())
{ }

} // namespace halvane
