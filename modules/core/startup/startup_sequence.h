#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace halvane {

// One step of start-up. A guarded step's failure is handed to onFailure and start-up goes on;
// an unguarded step's failure ends start-up (the steps after it do not run).
struct StartupStep
{
    QString name;
    bool guarded = false;
    std::function<void()> run;
    // Writes, logs and reports the step's own failure text; given the error's message.
    std::function<void(const QString &error)> onFailure;
};

// The ordered start-up steps. Each subsystem adds its step at its documented place by name, so
// that the order lives in one list.
class StartupSequence
{
public:
    void append(StartupStep step);
    // Inserts after the named step; throws std::logic_error when there is no such step.
    void insertAfter(const QString &existing, StartupStep step);
    QStringList names() const;

    // Runs every step in order; rethrows the failure of an unguarded step.
    void run();

private:
    std::vector<StartupStep> m_steps;
};

// Start-up progress and failures go to standard output, one line each.
void writeConsoleLine(const QString &line);

// The text of the exception being handled, for failure messages.
QString currentExceptionText();

} // namespace halvane
