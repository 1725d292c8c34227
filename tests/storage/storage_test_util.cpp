/*
 * Reads column lists and schema versions from database files through the sqlite helper.
 */
#include "storage_test_util.h"

namespace halvane::test {

QStringList tableColumns(const QString &path, const QString &table)
{
    const QString out = sqlite(
        path, QStringLiteral("SELECT name || ' ' || lower(type) FROM pragma_table_info('%1');").arg(table));
    // Splitting empty output would give one empty column instead of none.
    return out.isEmpty() ? QStringList() : out.split(QLatin1Char('\n'));
}

int userVersion(const QString &path)
{
    return sqlite(path, QStringLiteral("PRAGMA user_version;")).toInt();
}

} // namespace halvane::test
