#pragma once

#include <QString>

namespace halvane::test {

// Runs SQL on a file with the sqlite3 command-line tool (an independent reader and writer of the
// files); gives its output, and fails the test when the tool fails.
QString sqlite(const QString &path, const QString &sql);

} // namespace halvane::test
