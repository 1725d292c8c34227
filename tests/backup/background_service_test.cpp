// Runs the background-service entry in a child process (the probe) and talks to it over its
// channel socket as the host would.
#include "core/settings/preferences_store.h"
#include "core/settings/use_secure_storage_flag.h"
#include "core/startup/named_lock.h"
#include "profiles/profile_store.h"

#include "support/test_env.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// A private home for one child; what it finds there decides what it prepares.
struct ServiceHome
{
    QString root = makeTempDir(QStringLiteral("home"));

    // Must match XDG_DATA_HOME in environment(), or the child would look elsewhere for the
    // settings written here.
    QString supportFolder() const { return root + QStringLiteral("/.local/share/Halvane/Halvane"); }

    // Sensitive settings in the preferences store, so that no keyring is needed.
    std::shared_ptr<PreferencesStore> preferences() const
    {
        auto store = PreferencesStore::open(supportFolder() + QStringLiteral("/shared_preferences.json"));
        // Written on each call, so a test that drops the returned store still leaves this flag
        // behind for the child.
        store->setBool(QStringLiteral("useSecureStorage"), false);
        return store;
    }

    void selectProfile(const QString &remoteName) const
    {
        // ProfileStore is given no store of its own, so the process-wide preferences point at this
        // home while the profile is saved. They are put back afterwards, or later tests in this
        // process would go on using this home's settings.
        const auto previous = sharedPreferences();
        setSharedPreferences(preferences());
        setUseSecureStorageFlag(false);
        StorageProfile profile;
        profile.rcloneRemoteName = remoteName;
        ProfileStore().saveAndSelectProfile(profile);
        setSharedPreferences(previous);
        setUseSecureStorageFlag(std::nullopt);
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Home, data, config and cache folders all move under the temporary root, which keeps the
        // user's own settings out of the test. Everything else is inherited, XDG_RUNTIME_DIR
        // included.
        env.insert(QStringLiteral("HOME"), root);
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/.cache"));
        return env;
    }
};

QString newSocketPath(const char *kind)
{
    // One counter serves both kinds: the first Service with a host socket gets channel-1.sock and
    // host-2.sock.
    static int n = 0;
    return qEnvironmentVariable("XDG_RUNTIME_DIR")
        + QStringLiteral("/%1-%2.sock").arg(QLatin1String(kind)).arg(++n);
}

// The child and the host's two sockets: the listener for "initialized", and the channel client.
class Service
{
public:
    explicit Service(
        const ServiceHome &home, bool withHostSocket = true, const QProcessEnvironment &extra = {})
        : m_channelPath(newSocketPath("channel"))
    {
        QStringList args { QStringLiteral("--background-service"),
            QStringLiteral("--channel-socket=") + m_channelPath };
        if (withHostSocket) {
            const QString hostPath = newSocketPath("host");
            // The host has to listen before the child starts, since the child reports
            // "initialized" by connecting to this path.
            EXPECT_TRUE(m_host.listen(hostPath));
            QObject::connect(&m_host, &QLocalServer::newConnection, [this] {
                // One signal may stand for several waiting connections, so the queue is emptied.
                // What the connections send is appended to one buffer, without a mark of which one
                // it came from.
                while (QLocalSocket *socket = m_host.nextPendingConnection())
                    QObject::connect(socket, &QLocalSocket::readyRead,
                        [this, socket] { m_hostLines += socket->readAll(); });
            });
            args << QStringLiteral("--host-socket=") + hostPath;
        }
        // The extra variables go in last and so win over the home's values.
        QProcessEnvironment env = home.environment();
        for (const QString &key : extra.keys())
            env.insert(key, extra.value(key));
        m_process.setProcessEnvironment(env);
        m_process.setProgram(qEnvironmentVariable("HALVANE_BACKGROUND_SERVICE_PROBE"));
        m_process.setArguments(args);
        // Standard error joins standard output, so the tests need not know which of the two a
        // message is written to.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // The buffer grows only while this process handles events. Text that may still be under
        // way needs waitForOutput(); a bare look at output() suits text printed before something
        // already waited for.
        QObject::connect(&m_process, &QProcess::readyRead, [this] { m_output += m_process.readAll(); });
        m_process.start();
        EXPECT_TRUE(m_process.waitForStarted(5000));
    }
    ~Service()
    {
        // The child is ended while the buffers still exist: m_output is destroyed before
        // m_process, and a child running until then could still deliver output to it. A polite
        // stop gets five seconds before the kill, and the last wait collects the process.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    bool waitForOutput(const QByteArray &text, int timeoutMs = 20000)
    {
        // Searches everything printed since the start, so text that is already there returns at
        // once.
        return QTest::qWaitFor([&] { return m_output.contains(text); }, timeoutMs);
    }
    bool waitForInitialized(int timeoutMs = 20000)
    {
        // Needs a Service built with a host socket; without one m_hostLines stays empty and this
        // times out.
        return QTest::qWaitFor([&] { return m_hostLines.contains("\"initialized\""); }, timeoutMs);
    }
    QByteArray hostLines() const { return m_hostLines; }
    QByteArray output() const { return m_output; }
    QProcess &process() { return m_process; }

    // One call on a connection of its own; the answer object, or an empty one on time-out.
    QJsonObject call(const QString &method, int timeoutMs = 20000)
    {
        QLocalSocket socket;
        // The child may not listen yet when the first call is made, so connecting is tried again,
        // 200 ms at a time, for about ten seconds.
        if (!QTest::qWaitFor(
                [&] {
                    socket.connectToServer(m_channelPath);
                    return socket.waitForConnected(200);
                },
                10000))
            return {};
        // The method name doubles as the id, which lets result() check that the answer belongs to
        // this call.
        socket.write(QJsonDocument(QJsonObject { { "method", method }, { "id", method } })
                         .toJson(QJsonDocument::Compact)
            + '\n');
        socket.flush();
        if (!QTest::qWaitFor([&] { return socket.canReadLine(); }, timeoutMs))
            return {};
        return QJsonDocument::fromJson(socket.readLine()).object();
    }
    std::optional<bool> result(const QString &method, int timeoutMs = 20000)
    {
        const QJsonObject answer = call(method, timeoutMs);
        // No answer, or one without a boolean, becomes nullopt. That differs from false, so a test
        // expecting false cannot pass on a time-out.
        if (!answer.value("result").isBool())
            return std::nullopt;
        EXPECT_EQ(answer.value("id").toString(), method);
        return answer.value("result").toBool();
    }

private:
    QString m_channelPath;
    QLocalServer m_host;
    QByteArray m_hostLines;
    QProcess m_process;
    QByteArray m_output;
};

} // namespace

TEST(BackgroundService, WithoutCredentialsItIsReadyButAnswersEveryCallFalse)
{
    ServiceHome home;
    home.preferences();
    // With no host socket to report to, the "initialized" line is expected in the child's own
    // output instead.
    Service service(home, false);
    ASSERT_TRUE(service.waitForOutput("{\"arguments\":null,\"method\":\"initialized\"}"))
        << service.output().constData();
    EXPECT_TRUE(service.output().contains("Missing credentials, cancelling backup."));
    for (const char *method : { "backgroundFetch", "backgroundProcessing", "onAssetsChanged", "runSyncJobs",
             "systemStop", "other" })
        EXPECT_EQ(service.result(QString::fromLatin1(method)), false) << method;
    // Needs no wait: two more calls have run the event loop since this one.
    EXPECT_TRUE(service.output().contains("Method: runSyncJobs"));
}

TEST(BackgroundService, WithCredentialsItAnswersEachCall)
{
    ServiceHome home;
    home.selectProfile(QStringLiteral("photos"));
    Service service(home);
    ASSERT_TRUE(service.waitForInitialized()) << service.output().constData();
    EXPECT_TRUE(service.output().contains("App state prepare"));
    EXPECT_TRUE(service.output().contains("backup prepared for photos"));
    EXPECT_TRUE(service.output().contains("App state ready"));
    EXPECT_TRUE(QDir(home.supportFolder()).exists(QStringLiteral("quarn.sqlite")));

    // The probe's pass sleeps 100 ms and then gives true, so this answer has to wait for the pass
    // to end.
    EXPECT_EQ(service.result(QStringLiteral("backgroundFetch")), true);
    EXPECT_EQ(service.result(QStringLiteral("backgroundProcessing")), true);
    EXPECT_EQ(service.result(QStringLiteral("onAssetsChanged")), true);
    EXPECT_EQ(service.result(QStringLiteral("runSyncJobs")), true);
    EXPECT_EQ(service.result(QStringLiteral("somethingElse")), false);
    EXPECT_TRUE(service.waitForOutput("Backup loop finish #1. Result: true"));
    EXPECT_EQ(service.result(QStringLiteral("systemStop")), true);
    // After systemStop the channel still answers, but a new backup is turned down.
    EXPECT_EQ(service.result(QStringLiteral("backgroundFetch")), false);
}

TEST(BackgroundService, FailuresOfTheWorkAnswerFalse)
{
    ServiceHome home;
    home.selectProfile(QStringLiteral("photos"));
    QProcessEnvironment extra;
    // The two failures differ in kind: the backup hook throws before it returns a future, while
    // the sync hook returns a future that holds an exception. Both must end as an answer of false.
    extra.insert(QStringLiteral("HALVANE_PROBE_BACKUP"), QStringLiteral("throw"));
    extra.insert(QStringLiteral("HALVANE_PROBE_SYNC"), QStringLiteral("fail"));
    Service service(home, true, extra);
    ASSERT_TRUE(service.waitForInitialized()) << service.output().constData();
    EXPECT_EQ(service.result(QStringLiteral("backgroundFetch")), false);
    EXPECT_EQ(service.result(QStringLiteral("runSyncJobs")), false);
    // Answer and output travel separately, so the message can arrive after the answer and is
    // waited for.
    EXPECT_TRUE(service.waitForOutput("Background service exception: no photo library"));
    EXPECT_TRUE(service.waitForOutput("Failure in startSyncScheduleAll. Error: sync table missing"));
}

TEST(BackgroundService, ABackupWaitsForTheLockHeldByTheOtherInstance)
{
    ServiceHome home;
    home.selectProfile(QStringLiteral("photos"));
    Service service(home);
    ASSERT_TRUE(service.waitForInitialized()) << service.output().constData();

    // The test plays the other instance, which works as long as the child arrives at the same lock
    // path from its changed environment. The lock is taken after "initialized", so start-up is not
    // what gets held up.
    auto held = LockPort::tryTake(defaultNamedLockPath());
    ASSERT_NE(held, nullptr);
    // A plain socket instead of call(), which would block until the answer; the test has to look
    // while the call is still pending.
    QLocalSocket socket;
    // Argument 0 is --background-service, argument 1 the channel option; cutting off the prefix
    // leaves the path.
    socket.connectToServer(
        service.process().arguments().at(1).mid(QStringLiteral("--channel-socket=").size()));
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write("{\"method\":\"backgroundFetch\"}\n");
    socket.flush();
    QTest::qWait(1500);
    EXPECT_FALSE(socket.canReadLine()) << "still retrying";
    EXPECT_TRUE(service.output().contains("Acquiring lock"));
    held.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return socket.canReadLine(); }, 5000));
    EXPECT_EQ(QJsonDocument::fromJson(socket.readLine()).object(), (QJsonObject { { "result", true } }));
}

TEST(BackgroundService, WithoutTheAppDatabaseItNeverSaysInitializedButStillAnswers)
{
    ServiceHome home;
    home.preferences();
    // SQLite cannot open a folder as a database, so preparing fails in the child without any
    // change to the probe.
    QDir().mkpath(home.supportFolder() + QStringLiteral("/quarn.sqlite")); // a folder where the file belongs
    Service service(home);
    ASSERT_TRUE(service.waitForOutput("Failed to prepare the background service."))
        << service.output().constData();
    EXPECT_TRUE(service.output().contains("Failed to open the app database. "));
    EXPECT_EQ(service.result(QStringLiteral("other")), false);
    // Gives a wrongly sent "initialized" time to reach the host before the buffer is checked.
    QTest::qWait(200);
    EXPECT_TRUE(service.hostLines().isEmpty());
    EXPECT_EQ(service.process().state(), QProcess::Running);
}

TEST(BackgroundService, SecondInstanceOnTheSameChannelEnds)
{
    ServiceHome home;
    home.preferences();
    Service first(home);
    ASSERT_TRUE(first.waitForInitialized()) << first.output().constData();

    // A bare QProcess, because a second Service would choose a new channel path and the two would
    // not collide.
    QProcess second;
    second.setProcessEnvironment(home.environment());
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(first.process().program(), first.process().arguments());
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 2);
    EXPECT_TRUE(second.readAll().contains("Failed to open the background channel."));
    EXPECT_EQ(first.result(QStringLiteral("other")), false) << "the first one keeps its channel";
}
