#pragma once

#include "core/settings/secure_backend.h"

#include <QHash>

#include <mutex>

namespace halvane {

// A secure store kept in memory, for tests. setFailing(true) makes every call fail the way
// a machine without a secret service does.
class InMemorySecureBackend : public SecureBackend
{
public:
    std::optional<QString> read(const QString &key) override;
    void write(const QString &key, const QString &value) override;
    void remove(const QString &key) override;

    void setFailing(bool failing);
    QHash<QString, QString> values() const;

private:
    void throwIfFailing() const;

    mutable std::mutex m_mutex;
    QHash<QString, QString> m_values;
    bool m_failing = false;
};

} // namespace halvane
