#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>

namespace halvane::test {

// Folders of the current test binary; made fresh by the test main and removed at exit.
QString tempRoot();
// A new empty folder below tempRoot().
QString makeTempDir(const QString &hint = QStringLiteral("dir"));

// A TCP port on 127.0.0.1 that was free a moment ago.
quint16 freePort();

// The project's source folder, for fixtures kept in the tree.
QString sourceDir();

struct ProcessResult
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    bool timedOut = false;
};

// Runs a program to its end with the test environment (plus extra variables) and no shell.
ProcessResult runProcess(const QString &program, const QStringList &args,
    const QProcessEnvironment &extraEnv = {}, const QByteArray &stdinData = {},
    std::chrono::milliseconds timeout = std::chrono::seconds(60));
// The same with exactly the given environment.
ProcessResult runProcessInEnvironment(const QString &program, const QStringList &args,
    const QProcessEnvironment &environment, const QByteArray &stdinData = {},
    std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Writes bytes to a file, creating its folder; fails the test on error.
void writeFile(const QString &path, const QByteArray &data);
QByteArray readFile(const QString &path);

// The permission bits of a path as lstat sees it (a link is not followed); -1 when it is missing.
int modeOf(const QString &path);

} // namespace halvane::test
