#include "storage_test_util.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

namespace halvane::test {

QString sqlite(const QString &path, const QString &sql)
{
    const ProcessResult result
        = runProcess(QStringLiteral("/usr/bin/sqlite3"), { QStringLiteral("-batch"), path, sql });
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString() << " for: " << sql.toStdString();
    return QString::fromUtf8(result.out).trimmed();
}

QStringList tableColumns(const QString &path, const QString &table)
{
    const QString out = sqlite(
        path, QStringLiteral("SELECT name || ' ' || lower(type) FROM pragma_table_info('%1');").arg(table));
    return out.isEmpty() ? QStringList() : out.split(QLatin1Char('\n'));
}

int userVersion(const QString &path)
{
    return sqlite(path, QStringLiteral("PRAGMA user_version;")).toInt();
}

} // namespace halvane::test
