#pragma once

#include <QString>
#include <QStringList>

namespace halvane {

// One argument of a desktop entry's Exec key: always quoted, with the characters that the
// quoting and the string escaping treat specially escaped and "%" doubled, so that a path with
// spaces, "$", quotes or backslashes reaches the program unchanged. Raises std::invalid_argument
// for a line break, which a desktop entry cannot carry.
QString desktopExecArgument(const QString &argument);

// The template with "@EXEC@" replaced by the quoted executable.
QString fillDesktopEntry(const QString &templateText, const QString &executablePath);

// The packaged entry templates: the launcher with the "halvane" URL scheme, and the login one.
QString launcherEntryTemplate();
QString autostartEntryTemplate();
// The application icon (SVG).
QByteArray applicationIconSvg();

inline constexpr char kDesktopEntryFileName[] = "halvane.desktop";
inline constexpr char kUrlSchemeMimeType[] = "x-scheme-handler/halvane";

} // namespace halvane
