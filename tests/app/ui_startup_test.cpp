#include "core/ui/theme.h"

#include "support/test_env.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

// One start of the application in a home of its own, stopped once its window is up.
struct AppRun
{
    QString home;
    QStringList lines;
    int exitCode = -1;
    bool reachedWindow = false;

    QString preferencesPath() const
    {
        return home + QStringLiteral("/.local/share/Halvane/Halvane/shared_preferences.json");
    }
};

AppRun startApp(const std::function<void(const QString &home)> &prepare = {},
    const QString &lastLine = QStringLiteral("postInitSchemeUrlListener()"),
    const QStringList &arguments = {}, const QByteArray &channelCall = {})
{
    AppRun run;
    run.home = test::makeTempDir(QStringLiteral("apphome"));
    const QString runtime = run.home + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (prepare)
        prepare(run.home);

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), run.home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("XDG_DATA_HOME"), run.home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), run.home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // No session bus: the secure store is unavailable and the preferences fallback is used.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
        QStringLiteral("unix:path=") + run.home + QStringLiteral("/no-bus"));
    env.remove(QStringLiteral("DISPLAY"));
    // The update check at the first screen goes to a closed loopback port, never outside.
    env.insert(QStringLiteral("HALVANE_RELEASE_SERVER_ORIGIN"), QStringLiteral("http://127.0.0.1:%1").arg(test::freePort()));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args = arguments;
    args.replaceInStrings(QStringLiteral("%HOME%"), run.home);
    process.start(qEnvironmentVariable("HALVANE_APP"), args);
    if (!process.waitForStarted(10000)) {
        ADD_FAILURE() << "the application did not start";
        return run;
    }
    QByteArray output;
    run.reachedWindow = QTest::qWaitFor(
        [&] {
            process.waitForReadyRead(50);
            output += process.readAll();
            return output.contains(lastLine.toUtf8()) || process.state() == QProcess::NotRunning;
        },
        60000);
    run.reachedWindow = run.reachedWindow && output.contains(lastLine.toUtf8());
    if (run.reachedWindow && !channelCall.isEmpty()) {
        // One call on the background channel, answered on the same connection.
        QLocalSocket socket;
        socket.connectToServer(run.home + QStringLiteral("/channel.sock"));
        if (socket.waitForConnected(5000)) {
            socket.write(channelCall + '\n');
            socket.waitForBytesWritten(5000);
            QByteArray answer;
            (void)QTest::qWaitFor(
                [&] {
                    socket.waitForReadyRead(50);
                    answer += socket.readAll();
                    return answer.contains('\n');
                },
                10000);
            output += "channel answer: " + answer;
        }
    }
    if (process.state() != QProcess::NotRunning) {
        process.terminate();
        process.waitForFinished(5000);
    } else {
        run.exitCode = process.exitCode();
    }
    output += process.readAll();
    for (const QByteArray &line : output.split('\n'))
        run.lines << QString::fromUtf8(line).trimmed();
    return run;
}

// The positions of the expected lines, in the order they were written; -1 where missing.
bool inOrder(const QStringList &lines, const QStringList &expected)
{
    qsizetype from = 0;
    for (const QString &want : expected) {
        qsizetype at = -1;
        for (qsizetype i = from; i < lines.size(); ++i) {
            if (lines[i].contains(want)) {
                at = i;
                break;
            }
        }
        if (at < 0)
            return false;
        from = at + 1;
    }
    return true;
}

} // namespace

TEST(UiStartup, CleanStartReachesTheWindowInOrder)
{
    const AppRun run = startApp();
    ASSERT_TRUE(run.reachedWindow) << run.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(inOrder(run.lines,
        { QStringLiteral("Secure storage not available"), QStringLiteral("App version: 0.1.0"),
            QStringLiteral("App config initialized"), QStringLiteral("preFutureInit()"),
            QStringLiteral("postFutureInit()"), QStringLiteral("postInitSystemTray()") }))
        << run.lines.join(QLatin1Char('\n')).toStdString();

    // First run: the preferences record it, hide dot-files, and the failed secure store.
    const QJsonObject prefs = QJsonDocument::fromJson(test::readFile(run.preferencesPath())).object();
    EXPECT_EQ(prefs.value(QStringLiteral("isFirstRun")), QJsonValue(false));
    EXPECT_EQ(prefs.value(QStringLiteral("hideFilesStartingWithDot")), QJsonValue(true));
    EXPECT_EQ(prefs.value(QStringLiteral("useSecureStorage")), QJsonValue(false));
    EXPECT_TRUE(QFile::exists(run.home + QStringLiteral("/.local/share/Halvane/Halvane/quarn.sqlite")));
}

TEST(UiStartup, CorruptPreferencesAreRecoveredOnce)
{
    const AppRun run = startApp([](const QString &home) {
        test::writeFile(
            home + QStringLiteral("/.local/share/Halvane/Halvane/shared_preferences.json"), "{ not json");
    });
    ASSERT_TRUE(run.reachedWindow) << run.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(inOrder(run.lines,
        { QStringLiteral("Shared preferences initialization failed: "), QStringLiteral("App version: ") }));
    EXPECT_TRUE(QJsonDocument::fromJson(test::readFile(run.preferencesPath())).isObject());
}

TEST(UiStartup, StoredAuthorityThatFailsToLoadDoesNotStopStartUp)
{
    const AppRun run = startApp([](const QString &home) {
        test::writeFile(home + QStringLiteral("/.local/share/Halvane/Halvane/shared_preferences.json"),
            R"({"customSSLCertificateAuthority":"-----BEGIN CERTIFICATE-----\nbroken\n-----END CERTIFICATE-----","isFirstRun":false})");
    });
    ASSERT_TRUE(run.reachedWindow) << run.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(inOrder(run.lines,
        { QStringLiteral("Failed to load the custom certificate authority. "),
            QStringLiteral("App config initialized") }));
}

TEST(UiStartup, StoredThemeIsApplied)
{
    const QPalette system;
    EXPECT_EQ(paletteFor(ThemeModeCustom::black, system).color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(
        paletteFor(ThemeModeCustom::system, system).color(QPalette::Window), system.color(QPalette::Window));
    EXPECT_LT(paletteFor(ThemeModeCustom::dark, system).color(QPalette::Window).lightness(), 60);
    EXPECT_GT(paletteFor(ThemeModeCustom::light, system).color(QPalette::Window).lightness(), 200);

    const AppRun run = startApp([](const QString &home) {
        test::writeFile(home + QStringLiteral("/.local/share/Halvane/Halvane/shared_preferences.json"),
            R"({"themeMode":"sepia"})");
    });
    // An unknown theme name fails the settings load, a guarded step: start-up goes on.
    ASSERT_TRUE(run.reachedWindow) << run.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(inOrder(
        run.lines, { QStringLiteral("Failed to init preferences. "), QStringLiteral("App version: ") }));
}

TEST(BackgroundService, WithoutCredentialsItIsReadyButAnswersFalse)
{
    const AppRun run = startApp(
        [](const QString &home) {
            test::writeFile(home + QStringLiteral("/.local/share/Halvane/Halvane/shared_preferences.json"),
                R"({"useSecureStorage":false})");
        },
        QStringLiteral("initialized"),
        { QStringLiteral("--background-service"), QStringLiteral("--channel-socket=%HOME%/channel.sock") },
        R"({"method":"backgroundFetch","id":1})");
    ASSERT_TRUE(run.reachedWindow) << run.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(inOrder(run.lines,
        { QStringLiteral("Missing credentials, cancelling backup."), QStringLiteral("initialized") }))
        << run.lines.join(QLatin1Char('\n')).toStdString();
    // Cancelled for want of credentials: every call is answered false.
    const QString answer = run.lines.filter(QStringLiteral("channel answer: ")).value(0);
    EXPECT_TRUE(answer.contains(QStringLiteral("\"result\":false"))) << answer.toStdString();
    // No screen, tray or notifications in this instance.
    EXPECT_TRUE(run.lines.filter(QStringLiteral("postInitSystemTray()")).isEmpty());
}

TEST(UiStartup, DatabaseThatDoesNotOpenIsReportedAndStartUpGoesOn)
{
    const AppRun run = startApp([](const QString &home) {
        // A folder where the database file should be: the open fails.
        QDir().mkpath(home + QStringLiteral("/.local/share/Halvane/Halvane/quarn.sqlite/x"));
    });
    ASSERT_TRUE(run.reachedWindow) << run.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(inOrder(run.lines, { QStringLiteral("Failed to open the app database. "),
                                     QStringLiteral("Failed to start logs DB. "), QStringLiteral("App version: ") }))
        << run.lines.join(QLatin1Char('\n')).toStdString();
}
