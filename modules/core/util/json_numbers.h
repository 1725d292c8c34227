#pragma once

#include <QJsonValue>

#include <optional>

namespace halvane {

// The JSON number as a 64-bit integer; none when it is not a number, not whole or beyond the
// range of qint64 (1e300 is not cast, it is refused).
std::optional<qint64> integerFromJson(const QJsonValue &value);

} // namespace halvane
