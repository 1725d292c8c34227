#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace halvane {

// A running MD5 over OpenSSL (the V2 footer's checksum); movable, unlike QCryptographicHash in
// Qt 6.4, and faster on large streams.
class Md5Digest
{
public:
    Md5Digest();
    ~Md5Digest();
    Md5Digest(Md5Digest &&) noexcept;
    Md5Digest &operator=(Md5Digest &&) noexcept;

    void addData(QByteArrayView bytes);
    // The 16-byte digest of everything added; call once.
    QByteArray result();

private:
    struct Ctx;
    std::unique_ptr<Ctx> m_ctx;
};

} // namespace halvane
