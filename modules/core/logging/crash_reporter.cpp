/*
 * Passes each message or error through the configured before-send hook and counts those it keeps.
 * The options and the counter are shared by the whole process and guarded by one mutex, so reports
 * may come from any thread.
 */
#include "core/logging/crash_reporter.h"

#include <QMutex>

namespace halvane {

namespace {

QMutex reporterMutex;
CrashReporter::Options reporterOptions = CrashReporter::defaultOptions();
int sentEvents = 0;

} // namespace

CrashReporter::Options CrashReporter::defaultOptions()
{
    Options options;
    options.dsn = QStringLiteral("https://00000000000000000000000000000000@errors.halvane.invalid/3");
    options.debug = false;
    // An empty optional means the event is dropped.
    options.beforeSend = [](const Event &) { return std::optional<Event>(); };
    return options;
}

void CrashReporter::configure(Options options)
{
    QMutexLocker lock(&reporterMutex);
    reporterOptions = std::move(options);
}

void CrashReporter::reportMessage(const QString &text)
{
    send({ Event::Kind::Message, text });
}

void CrashReporter::reportError(const QString &text)
{
    send({ Event::Kind::Error, text });
}

int CrashReporter::sentCount()
{
    QMutexLocker lock(&reporterMutex);
    return sentEvents;
}

void CrashReporter::send(const Event &event)
{
    QMutexLocker lock(&reporterMutex);
    // The hook runs with the mutex held, and QMutex is not recursive, so a hook must not call back
    // into this class. Without a hook the event is kept.
    const auto kept
        = reporterOptions.beforeSend ? reporterOptions.beforeSend(event) : std::optional<Event>(event);
    if (kept)
        ++sentEvents; // no transport is wired: a kept event is only counted
}

} // namespace halvane
