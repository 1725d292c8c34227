#pragma once

#include <QString>

#include <stdexcept>

namespace halvane {

// A failure of the store that keeps sensitive settings. The message never holds a stored value.
class SecureStorageError : public std::runtime_error
{
public:
    explicit SecureStorageError(const QString &message);

    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace halvane
