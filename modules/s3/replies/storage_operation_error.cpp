/*
 * Keeps one failure message and builds its redacted text on first use, through the virtual
 * toString(), so derived kinds show their own form.
 */
#include "s3/replies/storage_operation_error.h"

#include "core/network/redaction.h"

namespace halvane {

StorageOperationError::StorageOperationError(QString message)
    : m_message(std::move(message))
{ }

StorageOperationError::~StorageOperationError() = default;

QString StorageOperationError::toString() const
{
    return QStringLiteral("Error: ") + m_message;
}

const char *StorageOperationError::what() const noexcept
{
    try {
        // Kept in a member because the returned pointer must outlive this call.
        if (m_what.isEmpty())
            m_what = redactSecrets(toString()).toUtf8();
        return m_what.constData();
    } catch (...) {
        return "Error";
    }
}

} // namespace halvane
