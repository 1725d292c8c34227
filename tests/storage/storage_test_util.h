#pragma once

#include "support/sqlite_cli.h"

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
