/*
 * Keeps the start-up steps in a list and runs them front to back, turning a guarded step's
 * exception into text for its onFailure or, without one, for the console. Nothing is caught for an
 * unguarded step, so its exception leaves run() and the later steps are skipped.
 */
#include "core/startup/startup_sequence.h"

#include <QMutex>

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace halvane {

void StartupSequence::append(StartupStep step)
{
    m_steps.push_back(std::move(step));
}

void StartupSequence::insertAfter(const QString &existing, StartupStep step)
{
    for (auto it = m_steps.begin(); it != m_steps.end(); ++it) {
        if (it->name == existing) {
            // The step lands right behind the first match: with A, B in the list, inserting C and
            // then D after A gives A, D, C, B. Inserting can invalidate the iterator, so the loop
            // must end here.
            m_steps.insert(it + 1, std::move(step));
            return;
        }
    }
    throw std::logic_error("No start-up step named " + existing.toStdString());
}

QStringList StartupSequence::names() const
{
    QStringList out;
    for (const auto &step : m_steps)
        out << step.name;
    return out;
}

void StartupSequence::run()
{
    for (const auto &step : m_steps) {
        if (!step.guarded) {
            step.run();
            continue;
        }
        try {
            step.run();
        } catch (...) {
            const QString error = currentExceptionText();
            if (step.onFailure)
                step.onFailure(error);
            else
                writeConsoleLine(QStringLiteral("Failed to ") + step.name + QStringLiteral(". ") + error);
        }
    }
}

void writeConsoleLine(const QString &line)
{
    static QMutex mutex;
    // The lock keeps a line and its newline together when several threads write.
    QMutexLocker lock(&mutex);
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString currentExceptionText()
{
    try {
        // Rethrowing the current exception is how its type is found, so this works only while one
        // is being handled; otherwise the program terminates.
        throw;
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace halvane
