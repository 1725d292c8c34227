/*
 * A hash guarded by a mutex takes the place of the system's store. Reads, writes and removals
 * check the failure switch under the same lock before touching the hash, so a failing call changes
 * nothing.
 */
#include "core/settings/in_memory_secure_backend.h"

#include "core/settings/secure_storage_error.h"

namespace halvane {

std::optional<QString> InMemorySecureBackend::read(const QString &key)
{
    std::lock_guard lock(m_mutex);
    throwIfFailing();
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

void InMemorySecureBackend::write(const QString &key, const QString &value)
{
    std::lock_guard lock(m_mutex);
    throwIfFailing();
    m_values.insert(key, value);
}

void InMemorySecureBackend::remove(const QString &key)
{
    std::lock_guard lock(m_mutex);
    throwIfFailing();
    m_values.remove(key);
}

void InMemorySecureBackend::setFailing(bool failing)
{
    std::lock_guard lock(m_mutex);
    m_failing = failing;
}

QHash<QString, QString> InMemorySecureBackend::values() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy, so a test can inspect it while other threads keep writing.
    return m_values;
}

void InMemorySecureBackend::throwIfFailing() const
{
    if (m_failing)
        throw SecureStorageError(QStringLiteral("Unknown error"));
}

} // namespace halvane
