#pragma once

#include <QString>

namespace halvane {

// The text without the prefix when it starts with it (once), else unchanged. Error messages pass
// through it to drop "Exception: " and similar prefixes before they are shown.
QString removePrefix(const QString &text, const QString &prefix);
// The text without the suffix when it ends with it, else unchanged.
QString removeSuffix(const QString &text, const QString &suffix);
// The text with one "/" at its end; the empty text gives "/".
QString ensureTrailingSlash(const QString &text);
// "quarn-" followed by the text; the hosted storage's names come from it.
QString prefixWithProjectWord(const QString &text);
// n characters drawn from A-Z, a-z and 0-9 (not for secrets: the generator is not cryptographic).
QString randomAlphanumeric(int length);

} // namespace halvane
