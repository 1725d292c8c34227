#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace halvane {

// Flags of the store of sensitive settings: true for the integer 1, for true and for the text
// "true"; none for no value; false for anything else (including the text "1").
std::optional<bool> parseStoredBool(const QVariant &value);
std::optional<bool> parseStoredBool(const std::optional<QString> &value);

} // namespace halvane
