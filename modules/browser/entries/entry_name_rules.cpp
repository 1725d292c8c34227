/*
 * Trims a typed entry name and returns it, or throws at the first rule it breaks.
 */
#include "browser/entries/entry_name_rules.h"

#include "browser/entries/entry_paths.h"
#include "s3/replies/storage_operation_error.h"

namespace halvane {

QString checkNewEntryName(const QString &typed)
{
    const QString name = trimChars(typed.trimmed(), QStringLiteral("/"));
    if (name.isEmpty())
        throw StorageOperationError(QStringLiteral("Name must not be empty"));
    // Testing after the trim also catches "../", which has become ".." by now. An inner ".." as in
    // "a/../b" falls to the slash test below.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        throw StorageOperationError(QStringLiteral("Name must not be \".\" or \"..\""));
    if (name.contains(QLatin1Char('/')))
        throw StorageOperationError(QStringLiteral("Name must not contain \"/\""));
    if (name.contains(QChar(0)))
        throw StorageOperationError(QStringLiteral("Name must not contain a NUL character"));
    return name;
}

} // namespace halvane
