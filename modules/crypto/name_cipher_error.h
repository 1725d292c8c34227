#pragma once

#include "crypto/crypto_error.h"

namespace halvane {

// A failure of the name cipher's own checks: tweak or data shape, block count, padding.
// Decryption catches it and keeps the segment as it was.
class NameCipherError : public CryptoError
{
public:
    explicit NameCipherError(const QString &message = {})
        : CryptoError(Kind::Format, message)
    { }
    void raise() const override { throw *this; }
    NameCipherError *clone() const override { return new NameCipherError(*this); }
};

} // namespace halvane
