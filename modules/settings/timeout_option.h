#pragma once

#include <QString>

#include <optional>

namespace halvane {

// The time-out dialogs' field: a whole, positive number of milliseconds. Gives the error text to
// show under the field, or none when the text is valid.
std::optional<QString> timeoutFieldError(const QString &text);
// The value of a valid field; none otherwise.
std::optional<qint64> parseTimeoutMs(const QString &text);

inline constexpr qint64 kDefaultTimeoutMs = 300000;

} // namespace halvane
