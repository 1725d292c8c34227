#include "shell/text_params.h"

namespace halvane {

QString fillTextParams(const std::optional<QString> &text, const TextParams &params)
{
    if (!text)
        return QString();
    QString result = *text;
    // Plain replacement: a value holding "\1" or "$" (a Windows path, a price) stays as it is.
    for (const auto &[key, value] : params)
        result.replace(QLatin1Char(':') + key, value);
    return result;
}

} // namespace halvane
