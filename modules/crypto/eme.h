#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace halvane {

class AesEcb;

// EME (ECB-Mix-ECB, Halevi and Rogaway) over AES, as rclone's name cipher uses it.
// blockEngine encrypts for encryption and decrypts for decryption; tableEngine always encrypts.
// Takes a 16-byte tweak and 1 to 128 whole blocks; throws NameCipherError otherwise.
QByteArray emeTransform(
    const AesEcb &blockEngine, const AesEcb &tableEngine, QByteArrayView tweak, QByteArrayView data);

// Multiplication by 2 in GF(2^128), little-endian bit order.
void gfDouble(const unsigned char in[16], unsigned char out[16]);

} // namespace halvane
