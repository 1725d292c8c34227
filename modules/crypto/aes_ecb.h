#pragma once

#include <QByteArrayView>

#include <memory>

namespace halvane {

// A raw AES block engine (ECB, no padding) over OpenSSL, for the key wrap and the name cipher.
// The key length picks AES-128, -192 or -256.
class AesEcb
{
public:
    enum class Direction { Encrypt, Decrypt };

    AesEcb(QByteArrayView key, Direction direction);
    ~AesEcb();
    AesEcb(const AesEcb &) = delete;
    AesEcb &operator=(const AesEcb &) = delete;

    // Transforms len bytes (a multiple of 16) block by block; in and out may be the same buffer.
    void apply(const unsigned char *in, unsigned char *out, int len) const;

private:
    struct Ctx;
    std::unique_ptr<Ctx> m_ctx;
};

} // namespace halvane
