#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace halvane::test {

// A helper program run in the background, read a line at a time, and killed at the end if it
// still runs.
struct ProbeProcess
{
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();

    void start(const QString &program, const QStringList &args)
    {
        process->setProgram(program);
        process->setArguments(args);
        process->start();
        ASSERT_TRUE(process->waitForStarted(5000));
    }
    // The next line without its line end; empty when none comes in time.
    QByteArray waitForLine(int timeoutMs = 15000)
    {
        while (!process->canReadLine()) {
            if (!process->waitForReadyRead(timeoutMs))
                return {};
        }
        return process->readLine().trimmed();
    }
    ~ProbeProcess()
    {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
};

} // namespace halvane::test
