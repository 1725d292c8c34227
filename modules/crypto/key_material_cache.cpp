/*
 * Shares scrypt runs between callers by keeping their futures in a map keyed by password digest. A
 * request either gets the stored future or starts a run on the thread pool; a failed run takes its
 * own entry out again. The map and the order list change together under one mutex.
 */
#include "crypto/key_material_cache.h"

#include "crypto/key_material.h"

#include <QCryptographicHash>
#include <QtConcurrent/QtConcurrentRun>

namespace halvane {

namespace {

QByteArray digestOf(const QByteArray &passwordBytes)
{
    return QCryptographicHash::hash(passwordBytes, QCryptographicHash::Sha256);
}

} // namespace

KeyMaterialCache &KeyMaterialCache::instance()
{
    static KeyMaterialCache cache;
    return cache;
}

QFuture<QByteArray> KeyMaterialCache::derive(const QByteArray &passwordBytes)
{
    const QByteArray digest = digestOf(passwordBytes);
    QMutexLocker lock(&m_mutex);
    if (auto it = m_entries.constFind(digest); it != m_entries.constEnd())
        return *it;

    ++m_derivations;
    QFuture<QByteArray> future = QtConcurrent::run([this, passwordBytes, digest] {
        try {
            return deriveRcloneKeyMaterial(passwordBytes);
        } catch (...) {
            // A failed run is not cached: the next request tries again.
            QMutexLocker lock(&m_mutex);
            m_entries.remove(digest);
            m_order.removeAll(digest);
            // Rethrowing stores the exception in the future, so every holder of it sees the
            // failure.
            throw;
        }
    });
    // The lock has been held since the lookup, so a run that fails at once waits in its catch
    // block until the entry exists. Otherwise its removal could come first and the failed future
    // would stay.
    m_entries.insert(digest, future);
    m_order.append(digest);
    // The 17th password drops the oldest entry. A hit does not renew an entry's place, and callers
    // holding a dropped future still get its result.
    while (m_order.size() > kCapacity)
        m_entries.remove(m_order.takeFirst());
    return future;
}

std::optional<QByteArray> KeyMaterialCache::cached(const QByteArray &passwordBytes) const
{
    const QByteArray digest = digestOf(passwordBytes);
    QMutexLocker lock(&m_mutex);
    const auto it = m_entries.constFind(digest);
    // result() would block on an unfinished run and rethrow for a failed one, so both are ruled
    // out first.
    if (it == m_entries.constEnd() || !it->isFinished() || it->isCanceled() || it->resultCount() == 0)
        return std::nullopt;
    return it->result();
}

void KeyMaterialCache::clear()
{
    QMutexLocker lock(&m_mutex);
    m_entries.clear();
    m_order.clear();
}

int KeyMaterialCache::derivationCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_derivations;
}

} // namespace halvane
