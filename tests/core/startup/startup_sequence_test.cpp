#include "core/logging/crash_reporter.h"
#include "core/startup/startup_sequence.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace halvane;

namespace {

StartupStep step(const QString &name, bool guarded, QStringList &trace, bool fails = false)
{
    StartupStep s;
    s.name = name;
    s.guarded = guarded;
    s.run = [&trace, name, fails] {
        trace << name;
        if (fails)
            throw std::runtime_error("boom in " + name.toStdString());
    };
    s.onFailure = [&trace, name](const QString &error) {
        trace << QStringLiteral("failed ") + name + QStringLiteral(": ") + error;
    };
    return s;
}

} // namespace

TEST(StartupSequence, GuardedFailureIsReportedAndStartUpGoesOn)
{
    QStringList trace;
    StartupSequence sequence;
    sequence.append(step(QStringLiteral("a"), false, trace));
    sequence.append(step(QStringLiteral("b"), true, trace, true));
    sequence.append(step(QStringLiteral("c"), false, trace));
    sequence.run();
    EXPECT_EQ(trace, (QStringList { "a", "b", "failed b: boom in b", "c" }));
}

TEST(StartupSequence, UnguardedFailureEndsStartUp)
{
    QStringList trace;
    StartupSequence sequence;
    sequence.append(step(QStringLiteral("a"), false, trace, true));
    sequence.append(step(QStringLiteral("b"), false, trace));
    EXPECT_THROW(sequence.run(), std::runtime_error);
    EXPECT_EQ(trace, QStringList { "a" });
}

TEST(StartupSequence, StepsGoInByName)
{
    QStringList trace;
    StartupSequence sequence;
    sequence.append(step(QStringLiteral("preferences"), false, trace));
    sequence.append(step(QStringLiteral("settings"), true, trace));
    sequence.insertAfter(QStringLiteral("preferences"), step(QStringLiteral("between"), true, trace));
    EXPECT_EQ(sequence.names(), (QStringList { "preferences", "between", "settings" }));
    EXPECT_THROW(sequence.insertAfter(QStringLiteral("missing"), step(QStringLiteral("x"), true, trace)),
        std::logic_error);
}

TEST(CrashReporter, DefaultHookDropsEveryEvent)
{
    CrashReporter::configure(CrashReporter::defaultOptions());
    CrashReporter::reportMessage(QStringLiteral("Failed to start logs DB. disk full"));
    CrashReporter::reportError(QStringLiteral("boom"));
    EXPECT_EQ(CrashReporter::sentCount(), 0);
    EXPECT_FALSE(CrashReporter::defaultOptions().debug);
}
