/*
 * Keeps the text twice: as UTF-8 for what(), unchanged for message().
 */
#include "core/settings/preferences_error.h"

namespace halvane {

PreferencesError::PreferencesError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{ }

} // namespace halvane
