/*
 * Keeps the message twice: as std::string for what(), as QString for message().
 */
#include "core/settings/secure_storage_error.h"

namespace halvane {

SecureStorageError::SecureStorageError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{ }

} // namespace halvane
