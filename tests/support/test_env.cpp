/*
 * Gives tests fresh folders, local ports, file access and child processes with a time limit. The
 * folder helpers build on HALVANE_TEST_ROOT, which the test main sets before the tests run. Both
 * ways to run a program end in one function that feeds stdin, waits and collects the output. A
 * program that cannot start or runs too long shows up in the returned result, while file errors
 * are reported to the running test.
 */
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QUuid>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace halvane::test {

QString tempRoot()
{
    return qEnvironmentVariable("HALVANE_TEST_ROOT");
}

QString makeTempDir(const QString &hint)
{
    // Twelve hex digits of a random UUID keep folders apart when tests reuse a hint.
    const QString path = tempRoot() + QLatin1Char('/') + hint + QLatin1Char('-')
        + QUuid::createUuid().toString(QUuid::Id128).left(12);
    QDir().mkpath(path);
    return path;
}

quint16 freePort()
{
    // Port 0 lets the kernel choose; the listener closes on return, so bind the port soon.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        ADD_FAILURE() << "no free port";
    return server.serverPort();
}

QString sourceDir()
{
    return QStringLiteral(HALVANE_TEST_SOURCE_DIR);
}

ProcessResult runProcess(const QString &program, const QStringList &args, const QProcessEnvironment &extraEnv,
    const QByteArray &stdinData, std::chrono::milliseconds timeout)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Extra variables replace inherited ones of the same name.
    for (const QString &key : extraEnv.keys())
        env.insert(key, extraEnv.value(key));
    return runProcessInEnvironment(program, args, env, stdinData, timeout);
}

ProcessResult runProcessInEnvironment(const QString &program, const QStringList &args,
    const QProcessEnvironment &environment, const QByteArray &stdinData, std::chrono::milliseconds timeout)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, args);
    ProcessResult result;
    if (!process.waitForStarted(10000)) {
        result.err = process.errorString().toUtf8();
        return result;
    }
    if (!stdinData.isEmpty())
        process.write(stdinData);
    // Closed even without data, so that a program reading stdin to its end does not wait forever.
    process.closeWriteChannel();
    if (!process.waitForFinished(int(timeout.count()))) {
        result.timedOut = true;
        process.kill();
        process.waitForFinished(2000);
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    // A crash or a kill gives -1, as does a failed start.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(data), data.size());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return file.readAll();
}

int modeOf(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // The mask drops the file type: 0100644 becomes 0644.
    return int(info.st_mode & 07777);
}

} // namespace halvane::test
