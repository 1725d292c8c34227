#include "app_lock_fixture.h"

#include "core/startup/startup_arguments.h"
#include "support/fake_clock.h"
#include "support/test_env.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

struct Recorder
{
    QStringList calls;
    StartupArgumentHandler::Hooks hooks()
    {
        StartupArgumentHandler::Hooks h;
        h.hideMainWindow = [this] { calls << QStringLiteral("hide"); };
        h.showMainWindow = [this] { calls << QStringLiteral("show"); };
        h.addIncomingItem = [this](const QString &path) { calls << QStringLiteral("item ") + path; };
        h.openLink = [this](const QString &link) { calls << QStringLiteral("link ") + link; };
        return h;
    }
};

TEST(StartupArguments, LastArgumentOrNull)
{
    EXPECT_EQ(lastArgumentOrNull({}), std::nullopt);
    EXPECT_EQ(lastArgumentOrNull({ QStringLiteral("a"), QStringLiteral("b") }), QStringLiteral("b"));
}

TEST(StartupArguments, MinimizedHidesHalfASecondLater)
{
    FakeClock clock;
    Recorder rec;
    StartupArgumentHandler handler(rec.hooks(), clock);
    InstanceLog log;
    QStringList args { QStringLiteral("/minimized") };
    handler.handleStartupArguments(args);
    clock.advance(std::chrono::milliseconds(499));
    EXPECT_TRUE(rec.calls.isEmpty());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(rec.calls, QStringList { QStringLiteral("hide") });
    EXPECT_EQ(log.messages,
        (QStringList { QStringLiteral("Arguments: [/minimized]"), QStringLiteral("Will minimize"),
            QStringLiteral("Pre hide"), QStringLiteral("After hide") }));
}

TEST(StartupArguments, ExistingPathBecomesAnIncomingItemOnce)
{
    const QString dir = makeTempDir(QStringLiteral("incoming"));
    const QString file = dir + QStringLiteral("/report 2024; $(x).pdf");
    writeFile(file, "pdf");
    struct Case
    {
        QString path;
        QString expected;
    };
    for (const Case &c :
        { Case { file, QStringLiteral("item ") + file }, Case { dir, QStringLiteral("item ") + dir } }) {
        FakeClock clock;
        Recorder rec;
        StartupArgumentHandler handler(rec.hooks(), clock);
        QStringList args { QStringLiteral("--flag"), c.path };
        handler.handleStartupArguments(args);
        EXPECT_EQ(rec.calls, QStringList { c.expected });
        EXPECT_TRUE(args.isEmpty());
        handler.handleStartupArguments(args);
        EXPECT_EQ(rec.calls.size(), 1);
    }
}

TEST(StartupArguments, MissingPathLogsOneLineAndNothingElse)
{
    FakeClock clock;
    Recorder rec;
    StartupArgumentHandler handler(rec.hooks(), clock);
    InstanceLog log;
    QStringList args { QStringLiteral("/no/such/file.txt") };
    handler.handleStartupArguments(args);
    clock.advance(std::chrono::seconds(1));
    EXPECT_TRUE(rec.calls.isEmpty());
    EXPECT_EQ(log.messages,
        (QStringList { QStringLiteral("Arguments: [/no/such/file.txt]"),
            QStringLiteral("Provided path: /no/such/file.txt doesn't exist") }));
    EXPECT_EQ(args.size(), 1);
}

TEST(StartupArguments, SchemeLinkGoesToTheLinkHandlerWithItsCodeKeptOutOfTheLog)
{
    FakeClock clock;
    Recorder rec;
    StartupArgumentHandler handler(rec.hooks(), clock);
    InstanceLog log;
    const QString link = QStringLiteral("halvane://auth/callback?code=s3cr3tc0de&state=xyz");
    QStringList args { link };
    handler.handleStartupArguments(args);
    EXPECT_EQ(rec.calls, QStringList { QStringLiteral("link ") + link });
    EXPECT_TRUE(args.isEmpty());
    ASSERT_FALSE(log.messages.isEmpty());
    EXPECT_TRUE(log.messages.first().startsWith(QStringLiteral("Arguments: [halvane://auth/callback")));
    EXPECT_FALSE(log.messages.join(QLatin1Char('\n')).contains(QStringLiteral("s3cr3tc0de")));
}

TEST(StartupArguments, ForwardedArgumentsBringTheWindowUp)
{
    const QString file = makeTempDir(QStringLiteral("fwd")) + QStringLiteral("/a.txt");
    writeFile(file, "a");
    struct Case
    {
        QStringList args;
        QStringList calls;
    };
    const QList<Case> cases {
        { {}, { QStringLiteral("show") } },
        { { QStringLiteral("/minimized") }, {} },
        { { QStringLiteral("HALVANE://sync/run?id=1") },
            { QStringLiteral("show"), QStringLiteral("link HALVANE://sync/run?id=1") } },
        { { file }, { QStringLiteral("show"), QStringLiteral("item ") + file } },
        { { QStringLiteral("/gone") }, { QStringLiteral("show") } },
    };
    for (const Case &c : cases) {
        FakeClock clock;
        Recorder rec;
        StartupArgumentHandler handler(rec.hooks(), clock);
        handler.handleForwardedArguments(c.args);
        EXPECT_EQ(rec.calls, c.calls) << c.args.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(StartupArguments, RelativePathsAreMadeAbsoluteBeforeForwarding)
{
    const QString dir = makeTempDir(QStringLiteral("rel"));
    writeFile(dir + QStringLiteral("/here.txt"), "x");
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir);
    const QStringList out = withAbsolutePaths({ QStringLiteral("/minimized"), QStringLiteral("here.txt"),
        QStringLiteral("missing.txt"), QStringLiteral("halvane://x") });
    QDir::setCurrent(before);
    EXPECT_EQ(out,
        (QStringList { QStringLiteral("/minimized"),
            QFileInfo(dir + QStringLiteral("/here.txt")).absoluteFilePath(), QStringLiteral("missing.txt"),
            QStringLiteral("halvane://x") }));
}

} // namespace
