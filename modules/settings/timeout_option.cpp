/*
 * Turns the text of a time-out field into milliseconds or an error message, with one parser behind
 * both answers.
 */
#include "settings/timeout_option.h"

#include "core/resources/translation_loader.h"

namespace halvane {

std::optional<qint64> parseTimeoutMs(const QString &text)
{
    bool ok = false;
    // " 250 " gives 250, while "0", "-5", "1.5" and a number too large for qint64 give none.
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok || value <= 0)
        return std::nullopt;
    return value;
}

std::optional<QString> timeoutFieldError(const QString &text)
{
    if (text.trimmed().isEmpty())
        return TranslationLoader::instance().translate(QStringLiteral("field_cannot_be_empty"));
    if (!parseTimeoutMs(text))
        return QStringLiteral("Enter a whole number of milliseconds above 0");
    return std::nullopt;
}

} // namespace halvane
