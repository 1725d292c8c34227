#include "core/settings/keychain_secure_backend.h"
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

struct StartOptions
{
    QString home; // a home of an earlier run; a new one when empty
    bool keyring = false; // the session's secret service, else none
};

AppRun startApp(const std::function<void(const QString &home)> &prepare = {},
    const QString &lastLine = QStringLiteral("postInitSchemeUrlListener()"),
    const QStringList &arguments = {}, const QByteArray &channelCall = {}, const StartOptions &options = {})
{
    AppRun run;
    run.home = options.home.isEmpty() ? test::makeTempDir(QStringLiteral("apphome")) : options.home;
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
    env.insert(QStringLiteral("XDG_CACHE_HOME"), run.home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // No session bus: the secure store is unavailable and the preferences fallback is used.
    if (!options.keyring)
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

    // First run: the preferences record it and hide dot-files. The failed secure store is this
    // run's fallback only: the notice says so, and nothing makes it the choice for good.
    const QJsonObject prefs = QJsonDocument::fromJson(test::readFile(run.preferencesPath())).object();
    EXPECT_EQ(prefs.value(QStringLiteral("isFirstRun")), QJsonValue(false));
    EXPECT_EQ(prefs.value(QStringLiteral("hideFilesStartingWithDot")), QJsonValue(true));
    EXPECT_FALSE(prefs.contains(QStringLiteral("useSecureStorage")));
    EXPECT_TRUE(run.lines.contains(QStringLiteral("Secure storage notice shown")))
        << run.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QFile::exists(run.home + QStringLiteral("/.local/share/Halvane/Halvane/quarn.sqlite")));

    // The app's own folders are 0700 and its files 0600; the caches are not in the shared /tmp.
    const QString support = run.home + QStringLiteral("/.local/share/Halvane/Halvane");
    const QString cache = run.home + QStringLiteral("/.cache/Halvane/Halvane");
    for (const QString &folder : { support, cache, cache + QStringLiteral("/quarn"),
             cache + QStringLiteral("/quarn/preview"), cache + QStringLiteral("/quarn/.thumb"),
             cache + QStringLiteral("/quarn/.file") })
        EXPECT_EQ(test::modeOf(folder), 0700) << folder.toStdString();
    for (const QString &file : { run.preferencesPath(), support + QStringLiteral("/quarn.sqlite") })
        EXPECT_EQ(test::modeOf(file), 0600) << file.toStdString();
}

TEST(UiStartup, ABlockedCacheFolderIsReportedAndStartUpGoesOn)
{
    const AppRun run = startApp([](const QString &home) {
        // A file where the cache folder should be: nothing can be made below it.
        test::writeFile(home + QStringLiteral("/.cache"), "not a folder");
    });
    ASSERT_TRUE(run.reachedWindow) << run.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(inOrder(run.lines,
        { QStringLiteral("Failed to prepare the app folders. "), QStringLiteral("Start-up problems shown: 1"),
            QStringLiteral("postInitSchemeUrlListener()") }))
        << run.lines.join(QLatin1Char('\n')).toStdString();
}

TEST(UiStartup, SecretsSurviveTheKeyringGoingAwayAndComeBackIntoIt)
{
    // This binary runs inside a session with a real, unlocked keyring.
    KeychainSecureBackend keyring;
    const QString inKeyring = QStringLiteral(
        R"({"profiles":[{"bucketName":"kept-in-keyring","keyId":"k1","applicationKey":"s1","endpoint":"s3.one.example","host":"s3.one.example","useSSL":true}]})");
    keyring.write(QStringLiteral("profiles"), inKeyring);

    // A start while the keyring is away: the choice of the keyring is not written off.
    const AppRun away = startApp();
    ASSERT_TRUE(away.reachedWindow) << away.lines.join(QLatin1Char('\n')).toStdString();
    QJsonObject prefs = QJsonDocument::fromJson(test::readFile(away.preferencesPath())).object();
    EXPECT_FALSE(prefs.contains(QStringLiteral("useSecureStorage")));
    EXPECT_EQ(keyring.read(QStringLiteral("profiles")), inKeyring);

    // What such starts (or an older build) left in the file, then a start with the keyring back.
    prefs.insert(QStringLiteral("useSecureStorage"), false);
    prefs.insert(QStringLiteral("useSecureStoragePromptDisplayed"), true);
    prefs.insert(QStringLiteral("profiles"),
        QStringLiteral(R"({"profiles":[{"bucketName":"added-meanwhile","keyId":"k2","applicationKey":"s2","endpoint":"s3.two.example","host":"s3.two.example","useSSL":true}]})"));
    prefs.insert(QStringLiteral("selectedCredentialsId"), QStringLiteral("some-id"));
    test::writeFile(away.preferencesPath(), QJsonDocument(prefs).toJson());
    const AppRun back = startApp({}, QStringLiteral("postInitSchemeUrlListener()"), {}, {},
        StartOptions { away.home, true });
    ASSERT_TRUE(back.reachedWindow) << back.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(back.lines.contains(QStringLiteral("Secure storage notice shown")));

    // Both profiles are in the keyring, none is left in the file, and the choice followed.
    const QString merged = keyring.read(QStringLiteral("profiles")).value_or(QString());
    EXPECT_TRUE(merged.contains(QStringLiteral("kept-in-keyring"))) << merged.toStdString();
    EXPECT_TRUE(merged.contains(QStringLiteral("added-meanwhile"))) << merged.toStdString();
    EXPECT_EQ(keyring.read(QStringLiteral("selectedCredentialsId")), QStringLiteral("some-id"));
    prefs = QJsonDocument::fromJson(test::readFile(away.preferencesPath())).object();
    for (const char *key : { "profiles", "selectedCredentialsId", "useSecureStorage", "useSecureStoragePromptDisplayed" })
        EXPECT_FALSE(prefs.contains(QLatin1String(key))) << key;

    // A third start reads them from the keyring and has nothing more to move.
    const AppRun again = startApp({}, QStringLiteral("postInitSchemeUrlListener()"), {}, {},
        StartOptions { away.home, true });
    ASSERT_TRUE(again.reachedWindow);
    EXPECT_TRUE(again.lines.filter(QStringLiteral("Failed to init encrypted preferences")).isEmpty())
        << again.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(keyring.read(QStringLiteral("profiles")), merged);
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
