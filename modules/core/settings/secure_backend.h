#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace halvane {

// One secure key store (the operating system's, or a stand-in). Calls block and may come
// from any thread; failures raise SecureStorageError.
class SecureBackend
{
public:
    virtual ~SecureBackend() = default;

    // None when the key is absent.
    virtual std::optional<QString> read(const QString &key) = 0;
    virtual void write(const QString &key, const QString &value) = 0;
    // Removing an absent key succeeds.
    virtual void remove(const QString &key) = 0;
};

// The process-wide handle, made on first use as the operating system's store
// (KeychainSecureBackend). Tests of other modules install an InMemorySecureBackend.
std::shared_ptr<SecureBackend> secureBackend();
void setSecureBackend(std::shared_ptr<SecureBackend> backend);

} // namespace halvane
