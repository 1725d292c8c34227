#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace halvane {

// A running MD5 (the V2 footer's checksum) computed on a thread of its own, so that a cipher
// thread seals or opens the next block while the previous one is hashed. Bytes added are copied
// into a few reused buffers (the caller may reuse its own at once); when they are all in flight,
// addData waits. Small streams never start the thread. Same digest as Md5Digest; movable.
class BackgroundMd5
{
public:
    BackgroundMd5();
    ~BackgroundMd5();
    BackgroundMd5(BackgroundMd5 &&) noexcept;
    BackgroundMd5 &operator=(BackgroundMd5 &&) noexcept;

    void addData(QByteArrayView bytes);
    // The 16-byte digest of everything added; call once.
    QByteArray result();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace halvane
