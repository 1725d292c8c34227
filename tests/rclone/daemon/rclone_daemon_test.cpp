// The bridge against the real daemon: the envelope it sends, how errors come back, and the
// daemon's life (start, credentials, restart after a kill).
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_daemon.h"
#include "rclone/daemon/rclone_error.h"
#include "rclone/operations/rclone_listing.h"
#include "rclone/remotes/rclone_remote_config.h"
#include "rclone_test_remotes.h"
#include "support/local_http_server.h"
#include "support/test_env.h"

#include "core/network/http_client.h"
#include "core/logging/logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Folders come before the other entries whatever their names, so expected lists have to be written
// in that order.
QStringList names(const RcloneDirectoryListing &listing)
{
    QStringList out;
    for (const RcloneListEntry &entry : listing.folderEntries + listing.entries)
        out.append(entry.name);
    return out;
}

// Reads an entry of Linux's /proc for the process. A file that cannot be opened gives an empty
// array, so callers must check for emptiness before they expect some text to be absent.
QByteArray procFile(qint64 pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Guards the list below, since log messages can arrive from other threads than the test's.
QMutex capturedMutex;
QStringList captured;

void captureMessages(QtMsgType, const QMessageLogContext &, const QString &message)
{
    QMutexLocker lock(&capturedMutex);
    captured.append(message);
}

// The tests share one daemon and its configuration through RcloneDaemon::instance(), so remotes
// made by one test are still there for the next. A test that changes the settings or stops the
// daemon has to leave it usable.
class RcloneDaemonTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The machine's CA bundle must not reach the daemon.
        qputenv("AWS_CA_BUNDLE", "/nonexistent/ca-bundle.pem");
        // The first call starts the daemon. It must come after the variable is set, because a
        // child process gets its environment at its start; the credentials test then checks that
        // the variable was left out.
        callRcloneRpc(getRcloneBridge(), QStringLiteral("rc/noop"));
    }
    // The provider outlives a single test, so the custom agent set by the first test would
    // otherwise show up in the following ones.
    void TearDown() override { setRcloneUserAgentProvider({}); }
};

} // namespace

TEST_F(RcloneDaemonTest, UserAgentOfTheEnvelopeReachesTheRemote)
{
    LocalHttpServer server;
    server.addFile(QStringLiteral("hello.txt"), "hi");
    rcloneConfigCreate(getRcloneBridge(), QStringLiteral("web"), QStringLiteral("http"),
        QJsonObject { { QStringLiteral("url"), server.url() } });

    EXPECT_EQ(names(readRcloneDirectory(getRcloneBridge(), false, QStringLiteral("web"))),
        QStringList { "hello.txt" });
    // Without a recorded request the loop below would check nothing and pass.
    ASSERT_FALSE(server.userAgents().isEmpty());
    for (const QString &agent : server.userAgents())
        EXPECT_EQ(agent, rcloneUserAgent());
    EXPECT_TRUE(rcloneUserAgent().endsWith(QLatin1String("/lib")));

    // The identity is part of every call, so a changed one applies at once.
    setRcloneUserAgentProvider([] { return QStringLiteral("Custom-Agent/7"); });
    // Drops the agents recorded so far, so that the loop below sees just the requests made under
    // the new identity.
    server.clearUserAgents();
    callRcloneRpc(getRcloneBridge(), QStringLiteral("operations/stat"),
        QJsonObject { { QStringLiteral("fs"), QStringLiteral("web:") },
            { QStringLiteral("remote"), QStringLiteral("hello.txt") } });
    ASSERT_FALSE(server.userAgents().isEmpty());
    for (const QString &agent : server.userAgents())
        EXPECT_EQ(agent, QStringLiteral("Custom-Agent/7"));
}

TEST_F(RcloneDaemonTest, CertificateFileIsHandedToCallsWhileItExists)
{
    const QString folder = makeTempDir(QStringLiteral("tls"));
    const QString certificate = folder + QStringLiteral("/cert.pem");
    makeSelfSignedCertificate(certificate, folder + QStringLiteral("/key.pem"));
    LocalHttpServer server({ 0, certificate, folder + QStringLiteral("/key.pem") });
    server.addFile(QStringLiteral("secure.txt"), "s");
    // A certificate left from an earlier run would make the first listing succeed, and QFile::copy
    // below would fail because it does not overwrite an existing file.
    QFile::remove(rcloneCaCertPath());

    rcloneConfigCreate(getRcloneBridge(), QStringLiteral("secure"), QStringLiteral("http"),
        QJsonObject { { QStringLiteral("url"), server.url() } });
    // Each use makes a new call to the same running daemon, so a changed result can come just from
    // the certificate file being there or not.
    const auto list = [] { return readRcloneDirectory(getRcloneBridge(), false, QStringLiteral("secure")); };
    EXPECT_THROW(list(), RcloneError);

    // Imported: trusted from the next call on, without a restart.
    QDir().mkpath(QFileInfo(rcloneCaCertPath()).absolutePath());
    ASSERT_TRUE(QFile::copy(certificate, rcloneCaCertPath()));
    EXPECT_EQ(names(list()), QStringList { "secure.txt" });

    // Removed: no longer trusted.
    QFile::remove(rcloneCaCertPath());
    EXPECT_THROW(list(), RcloneError);
}

TEST_F(RcloneDaemonTest, ReplyErrorsAreRaisedOrReturned)
{
    makeFolderRemote(QStringLiteral("errs"));
    const QJsonObject args { { QStringLiteral("fs"), QStringLiteral("errs:") },
        { QStringLiteral("remote"), QStringLiteral("missing") } };
    try {
        callRcloneRpc(getRcloneBridge(), QStringLiteral("operations/list"), args);
        FAIL() << "listing a missing folder succeeded";
    } catch (const RcloneError &error) {
        EXPECT_TRUE(error.message().contains(QLatin1String("directory not found")))
            << error.message().toStdString();
    }

    // The final false asks for the error inside the result instead of an exception; the same
    // arguments threw above, where it was left at its default.
    const RcloneRpcResult result
        = callRcloneRpc(getRcloneBridge(), QStringLiteral("operations/list"), args, false);
    ASSERT_TRUE(result.error.has_value());
    EXPECT_TRUE(result.error->contains(QLatin1String("directory not found")));
    // The returned text can still be turned into the exception later, so a caller may look at the
    // result first and raise afterwards.
    EXPECT_THROW(raiseRcloneRpcError(result.error), RcloneError);

    // A synchronous error reply: its echo of the input is dropped.
    const RcloneRpcResult bad = callRcloneRpc(getRcloneBridge(), QStringLiteral("operations/fsinfo"),
        QJsonObject { { QStringLiteral("fs"), QStringLiteral("nosuchremote:") } }, false);
    ASSERT_TRUE(bad.error.has_value());
    EXPECT_FALSE(bad.reply.contains(QStringLiteral("input")));
}

TEST_F(RcloneDaemonTest, CallsTheDaemonLacksAreRefusedClearly)
{
    try {
        callRcloneRpc(getRcloneBridge(), QStringLiteral("config/getoauthurl"));
        FAIL();
    } catch (const RcloneError &error) {
        EXPECT_TRUE(error.message().contains(QLatin1String("does not offer the call config/getoauthurl")));
    }
    // A method name that climbs out of its path is refused as well, before it could end the
    // daemon.
    EXPECT_THROW(callRcloneRpc(getRcloneBridge(), QStringLiteral("../core/quit")), RcloneError);
}

TEST_F(RcloneDaemonTest, SecretsOfFailedCallsStayOutOfLogsAndMessages)
{
    {
        // The block releases the lock before the handlers are installed. Both take the same mutex,
        // which is not recursive, so holding it during the call would deadlock on the first
        // message logged by this thread.
        QMutexLocker lock(&capturedMutex);
        captured.clear();
    }
    const QtMessageHandler previous = qInstallMessageHandler(captureMessages);
    // Two outlets are captured into one list: Qt's message handler above and the application's
    // Logger here, with the record's error text included.
    const int subscription = Logger::subscribe([](const LogRecord &record) {
        QMutexLocker lock(&capturedMutex);
        captured.append(record.message + QLatin1Char(' ') + record.error);
    });
    Logger::get(QStringLiteral("rclone")).setLevel(0);
    // Turns on the debug messages of the category, so the detailed output is searched for the
    // secret too.
    QLoggingCategory::setFilterRules(QStringLiteral("rclone.debug=true"));
    QString message;
    try {
        // The secret stands once under a telling key and once within free text. Masking by key
        // name alone would remove the first and leave the second, "plain hunter2-secret",
        // readable.
        rcloneConfigCreate(getRcloneBridge(), QStringLiteral("leaky"), QStringLiteral("no-such-backend"),
            QJsonObject { { QStringLiteral("pass"), QStringLiteral("hunter2-secret") },
                { QStringLiteral("description"), QStringLiteral("plain hunter2-secret") } });
    } catch (const RcloneError &error) {
        message = error.message();
    }
    // The handlers are taken out before the lock is held for the rest of the test, so a later
    // message cannot wait on it.
    qInstallMessageHandler(previous);
    Logger::unsubscribe(subscription);
    QLoggingCategory::setFilterRules(QString());
    // The message is filled just in the catch block, so an empty one means that the call did not
    // fail and the test proved nothing.
    EXPECT_FALSE(message.isEmpty());
    EXPECT_FALSE(message.contains(QLatin1String("hunter2-secret")));
    QMutexLocker lock(&capturedMutex);
    EXPECT_FALSE(captured.isEmpty());
    for (const QString &line : captured)
        EXPECT_FALSE(line.contains(QLatin1String("hunter2-secret"))) << line.toStdString();
}

TEST_F(RcloneDaemonTest, CredentialsReachTheDaemonOnlyThroughItsEnvironment)
{
    const qint64 pid = RcloneDaemon::instance().pid();
    ASSERT_GT(pid, 0);
    const QByteArray commandLine = procFile(pid, "cmdline");
    const QByteArray environment = procFile(pid, "environ");
    ASSERT_FALSE(commandLine.isEmpty());
    EXPECT_FALSE(commandLine.contains("--rc-user"));
    EXPECT_FALSE(commandLine.contains("--rc-pass"));
    // Port 0 lets the system choose a free port, so the real address has to be asked from the
    // running daemon, as ensureRunning() does below.
    EXPECT_TRUE(commandLine.contains("127.0.0.1:0"));

    QByteArray password;
    // The kernel separates the entries of environ with NUL bytes. "RCLONE_RC_PASS=" has 15
    // characters, so mid(15) is the value alone.
    for (const QByteArray &entry : environment.split('\0')) {
        if (entry.startsWith("RCLONE_RC_PASS="))
            password = entry.mid(15);
        EXPECT_FALSE(entry.startsWith("AWS_CA_BUNDLE="));
    }
    // Also catches a missing entry: the password would then be empty, and an empty text counts as
    // contained in the command line.
    ASSERT_GE(password.size(), 32);
    EXPECT_FALSE(commandLine.contains(password));

    struct stat info
    {
    };
    ASSERT_EQ(
        ::stat(QFile::encodeName(RcloneDaemon::instance().settings().configPath).constData(), &info), 0);
    // The mask keeps the nine permission bits and drops the file type; 0600 is reading and writing
    // for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Without the credentials the daemon refuses.
    HttpClient client;
    // Sent directly with HttpClient instead of through the bridge, so no credentials are added and
    // the answer is 401.
    HttpRequest request;
    request.method = "POST";
    const auto endpoint = RcloneDaemon::instance().ensureRunning();
    request.url = endpoint->baseUrl + "rc/noop";
    request.body = "{}";
    EXPECT_EQ(client.send(request).status, 401);
}

TEST_F(RcloneDaemonTest, KilledDaemonIsStartedAgainOnTheNextCall)
{
    const QString folder = makeFolderRemote(QStringLiteral("survivor"));
    writeFile(folder + QStringLiteral("/kept.txt"), "kept");
    const qint64 before = RcloneDaemon::instance().pid();
    ASSERT_GT(before, 0);
    // SIGKILL cannot be caught, so the daemon gets no chance to shut down or save anything; the
    // remote has to be in the configuration file already.
    ASSERT_EQ(::kill(pid_t(before), SIGKILL), 0);

    // The next call finds it gone, starts it again and still knows the remotes.
    EXPECT_EQ(names(readRcloneDirectory(getRcloneBridge(), false, QStringLiteral("survivor"))),
        QStringList { "kept.txt" });
    const qint64 after = RcloneDaemon::instance().pid();
    EXPECT_GT(after, 0);
    EXPECT_NE(after, before);

    // A call already in the keep-alive connection when the daemon dies is restarted too.
    ASSERT_EQ(::kill(pid_t(after), SIGKILL), 0);
    EXPECT_NO_THROW(callRcloneRpc(getRcloneBridge(), QStringLiteral("rc/noop")));
}

TEST_F(RcloneDaemonTest, FailedInitialisationIsRetriedOnTheNextCall)
{
    RcloneDaemon &daemon = RcloneDaemon::instance();
    // Kept to put the shared daemon back in order at the end; with the broken program path the
    // later tests could not start it.
    const RcloneDaemonSettings working = daemon.settings();
    RcloneDaemonSettings broken = working;
    broken.program = makeTempDir(QStringLiteral("bin")) + QStringLiteral("/rclone-missing");
    // A running daemon would go on answering, so it is stopped first and the next call has to
    // start the missing program.
    daemon.stop();
    daemon.setSettings(broken);

    // A bridge of its own starts out uninitialised. The same object is used for the failing and
    // the repeated call, which shows that a failure is not remembered.
    RcloneBridge bridge;
    try {
        callRcloneRpc(bridge, QStringLiteral("rc/noop"));
        FAIL() << "started without rclone";
    } catch (const RcloneError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("RPC (rc/noop) initialization failed."));
    }
    EXPECT_FALSE(bridge.isInitialised());

    daemon.setSettings(working);
    EXPECT_NO_THROW(callRcloneRpc(bridge, QStringLiteral("rc/noop")));
    EXPECT_TRUE(bridge.isInitialised());
}

TEST_F(RcloneDaemonTest, AStopIsNoFailureButADeathIs)
{
    RcloneDaemon &daemon = RcloneDaemon::instance();
    // Makes sure that a daemon is running, so that the stop below has something to end and to log.
    ASSERT_NO_THROW(callRcloneRpc(getRcloneBridge(), QStringLiteral("rc/noop")));
    {
        QMutexLocker lock(&capturedMutex);
        captured.clear();
    }
    const QtMessageHandler previous = qInstallMessageHandler(captureMessages);
    QLoggingCategory::setFilterRules(QStringLiteral("rclone.debug=true"));
    // First a deliberate stop and a restart by the next call, then a kill and another restart.
    // Just the second end may be logged as "rcd ended:".
    daemon.stop();
    ASSERT_NO_THROW(callRcloneRpc(getRcloneBridge(), QStringLiteral("rc/noop")));
    ASSERT_EQ(::kill(pid_t(daemon.pid()), SIGKILL), 0);
    // The death has to be logged by the time this call returns, because the handler is removed
    // right after it.
    ASSERT_NO_THROW(callRcloneRpc(getRcloneBridge(), QStringLiteral("rc/noop")));
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    QMutexLocker lock(&capturedMutex);
    // One line for the one stop() and one for the one kill: the killed daemon must not be counted
    // as stopped, nor the stopped one as ended. SIGKILL is signal 9.
    EXPECT_EQ(captured.filter(QStringLiteral("rcd stopped")).size(), 1) << captured.join('\n').toStdString();
    const QStringList ended = captured.filter(QStringLiteral("rcd ended:"));
    EXPECT_EQ(ended, QStringList { QStringLiteral("rcd ended: rclone was ended by signal 9") })
        << captured.join('\n').toStdString();
}
