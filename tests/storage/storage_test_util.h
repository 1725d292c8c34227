#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

#include <exception>
#include <type_traits>

#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace halvane::test {

// Runs SQL on a file with the sqlite3 command-line tool (an independent reader and writer of the
// files); gives its output, and fails the test when the tool fails.
QString sqlite(const QString &path, const QString &sql);
// "name type" of each column, in table order; the tool upper-cases known type names, so types
// come lower-cased.
QStringList tableColumns(const QString &path, const QString &table);
int userVersion(const QString &path);

// The future's value; fails the test with the error's text when it failed.
template <typename T> T await(QFuture<T> future)
{
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

// The text of the error a future ended with, or empty when it succeeded.
template <typename T> QString failureOf(QFuture<T> future)
{
    try {
        future.waitForFinished();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace halvane::test
