#pragma once

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMutex>

#include <optional>

namespace halvane {

// Derives key material on the thread pool, once per password: concurrent and later requests
// for the same password share one scrypt run. Keyed by a digest of the password, so the
// password itself is not kept. Thread-safe.
class KeyMaterialCache
{
public:
    static KeyMaterialCache &instance();

    // The 80 bytes of deriveRcloneKeyMaterial, computed off the calling thread.
    QFuture<QByteArray> derive(const QByteArray &passwordBytes);

    // The finished result, without waiting or deriving.
    std::optional<QByteArray> cached(const QByteArray &passwordBytes) const;

    void clear();

    // How many scrypt runs this cache has started; for tests.
    int derivationCount() const;

private:
    static constexpr int kCapacity = 16;

    mutable QMutex m_mutex;
    QHash<QByteArray, QFuture<QByteArray>> m_entries;
    QList<QByteArray> m_order; // oldest first
    int m_derivations = 0;
};

} // namespace halvane
