#include "support/sqlite_cli.h"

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

} // namespace halvane::test
