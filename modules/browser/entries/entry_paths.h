#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

namespace halvane {

// Key paths use "/" whatever the platform. Trailing separators are ignored, as path libraries do.
// The directory part: "a/b" for "a/b/c", "." for "c", "/" for "/c".
QString posixDirname(const QString &path);
// The last segment.
QString posixBasename(const QString &path);
// From the last "." of the last segment: ".txt"; empty without a dot or when the only dot
// starts the name (".gitignore").
QString posixExtension(const QString &path);

// The extension without its leading dots, lower-cased; empty when there is none.
QString lowerExtension(const QString &path);
// The directory part, empty instead of ".".
QString parentPathOrEmpty(const QString &path);

// Removes the leading and trailing runs of the given characters (white space when none are given).
QString trimChars(const QString &text, const std::optional<QString> &characters = std::nullopt);
QString trimLeadingChars(const QString &text, const QString &characters);

// A name that would leave its folder, or is no name at all, when joined into a local path.
class UnsafeLocalNameError : public std::runtime_error
{
public:
    UnsafeLocalNameError();
};

// Whether one name from outside (a decrypted segment, a share listing, a cache id) may become a
// local file name: not "", "." or "..", and no "/", "\\" or NUL in it.
bool isSafeLocalName(const QString &name);
// Every join of such a name into a local folder goes through here. Throws UnsafeLocalNameError
// (whose text leaves the name out, which may be a private file name) for an unsafe name.
QString joinLocalName(const QString &folder, const QString &name);
// The same for a relative key path ("a/b/c.txt"): each segment must be a safe name, and the
// result stays inside the folder.
QString joinLocalPath(const QString &folder, const QString &relativePath);

} // namespace halvane
