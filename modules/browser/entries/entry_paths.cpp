/*
 * Splits, trims and joins slash-separated paths as plain text, without looking at the file system.
 * The posix functions take paths apart and ignore trailing slashes; the join functions build local
 * paths and throw UnsafeLocalNameError for a name that could lead elsewhere. joinLocalPath goes
 * through joinLocalName for each segment, so both keep the same rules.
 */
#include "browser/entries/entry_paths.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringList>

namespace halvane {

namespace {

// The path without its trailing separators; "/" stays "/".
QString withoutTrailingSlashes(const QString &path)
{
    // Stopping at one character turns "//" into "/" and leaves an empty path empty.
    qsizetype end = path.size();
    while (end > 1 && path.at(end - 1) == QLatin1Char('/'))
        --end;
    return path.left(end);
}

// Characters are literal inside the class, whatever they are.
QString characterClass(const QString &characters)
{
    QString escaped;
    // Unescaped, "]" could end the class, a leading "^" negate it and "-" form a range: "a-z" has
    // to mean three characters, not 26 letters.
    for (const QChar c : characters) {
        if (c == QLatin1Char('\\') || c == QLatin1Char(']') || c == QLatin1Char('[') || c == QLatin1Char('^')
            || c == QLatin1Char('-'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

} // namespace

QString posixDirname(const QString &path)
{
    const QString trimmed = withoutTrailingSlashes(path);
    if (trimmed == QStringLiteral("/"))
        return trimmed;
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    // The second trim handles doubled slashes: "a//b" gives "a". An empty head means the only
    // slash was the leading one, as in "/a".
    const QString head = withoutTrailingSlashes(trimmed.left(slash));
    return head.isEmpty() ? QStringLiteral("/") : head;
}

QString posixBasename(const QString &path)
{
    const QString trimmed = withoutTrailingSlashes(path);
    if (trimmed == QStringLiteral("/"))
        return trimmed;
    // Without a slash lastIndexOf gives -1, so mid(0) returns the whole text.
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

QString posixExtension(const QString &path)
{
    const QString base = posixBasename(path);
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 marks a hidden file, so ".profile" has no extension. ".." needs its own
    // test because its last dot is at position 1.
    if (dot <= 0 || base == QStringLiteral(".."))
        return {};
    return base.mid(dot);
}

QString lowerExtension(const QString &path)
{
    QString extension = posixExtension(path);
    qsizetype start = 0;
    while (start < extension.size() && extension.at(start) == QLatin1Char('.'))
        ++start;
    return extension.mid(start).toLower();
}

QString parentPathOrEmpty(const QString &path)
{
    const QString parent = posixDirname(path);
    // Only "." becomes empty; the parent of "/a" stays "/", unlike in entryParentKey.
    return parent == QStringLiteral(".") ? QString() : parent;
}

QString trimChars(const QString &text, const std::optional<QString> &characters)
{
    // An empty set means white space here, whereas trimLeadingChars returns the text unchanged for
    // one.
    if (!characters || characters->isEmpty()) {
        static const QRegularExpression space(QStringLiteral("^\\s+|\\s+$"));
        return QString(text).remove(space);
    }
    const QString chars = characterClass(*characters);
    const QRegularExpression ends(QStringLiteral("^[%1]+|[%1]+$").arg(chars));
    return QString(text).remove(ends);
}

QString trimLeadingChars(const QString &text, const QString &characters)
{
    if (characters.isEmpty())
        return text;
    const QRegularExpression leading(QStringLiteral("^[%1]+").arg(characterClass(characters)));
    return QString(text).remove(leading);
}

UnsafeLocalNameError::UnsafeLocalNameError()
    : std::runtime_error("The name cannot be used as a local file name.")
{ }

bool isSafeLocalName(const QString &name)
{
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return false;
    for (const QChar c : name) {
        // The backslash is refused as well, since it separates folders on Windows.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0)
            return false;
    }
    return true;
}

QString joinLocalName(const QString &folder, const QString &name)
{
    if (!isSafeLocalName(name))
        throw UnsafeLocalNameError();
    // Both sides are cleaned so that the comparison below holds: folder "/x/" gives base "/x" and
    // joined "/x/a". For an empty folder, "./a" is cleaned to "a", whose dirname is again ".".
    const QString base = folder.isEmpty() ? QStringLiteral(".") : QDir::cleanPath(folder);
    const QString joined = QDir::cleanPath(base + QLatin1Char('/') + name);
    // A safe name cannot climb, but keep the containment check next to the join.
    if (posixDirname(joined) != base)
        throw UnsafeLocalNameError();
    return joined;
}

QString joinLocalPath(const QString &folder, const QString &relativePath)
{
    // split keeps empty segments, so "", "/a" and "a//b" throw, as does "a/../b".
    const QStringList segments = relativePath.split(QLatin1Char('/'));
    QString path = folder;
    for (const QString &segment : segments)
        path = joinLocalName(path, segment);
    return path;
}

} // namespace halvane
