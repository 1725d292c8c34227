#pragma once

#include "support/peer_error.h"

#include <QCoreApplication>
#include <QString>

#include <memory>
#include <mutex>

namespace halvane::test {

// One instance of a peer per test binary, started on first use. It stops when the
// application object goes, which is before the test main removes the temporary
// folders the peer writes in. A failed start is remembered, so that the tests after
// the first fail at once instead of waiting for the peer again.
template <typename Peer> Peer &sharedPeer()
{
    static std::unique_ptr<Peer> peer;
    static QString failure;
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    if (peer)
        return *peer;
    if (!failure.isEmpty())
        throw PeerError(failure);
    try {
        peer = std::make_unique<Peer>();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
        throw;
    }
    if (QCoreApplication::instance())
        qAddPostRoutine([] { peer.reset(); });
    return *peer;
}

} // namespace halvane::test
