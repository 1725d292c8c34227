#pragma once

#include "core/settings/secure_backend.h"

namespace halvane {

// The operating system's secure store through qtkeychain (the secret service on Linux).
// qtkeychain queues all jobs of the process on one executor bound to the thread that first used
// it, so every job of every instance runs on one process-wide thread kept for that purpose;
// callers on any thread block until their job has finished. Use qtkeychain only through here.
class KeychainSecureBackend : public SecureBackend
{
public:
    explicit KeychainSecureBackend(const QString &service = QStringLiteral("Halvane"));

    std::optional<QString> read(const QString &key) override;
    void write(const QString &key, const QString &value) override;
    void remove(const QString &key) override;

private:
    QString m_service;
};

} // namespace halvane
