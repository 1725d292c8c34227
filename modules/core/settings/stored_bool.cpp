/*
 * Turns stored flag values into true, false or none, with one overload for variants and one for
 * optional text.
 */
#include "core/settings/stored_bool.h"

namespace halvane {

std::optional<bool> parseStoredBool(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::QString:
        // The match is exact and case-sensitive, so "True" gives false.
        return value.toString() == QLatin1String("true");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toLongLong() == 1;
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble() == 1.0;
    default:
        // A present value of another type, such as a list, counts as false and not as none.
        return false;
    }
}

std::optional<bool> parseStoredBool(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    return *value == QLatin1String("true");
}

} // namespace halvane
