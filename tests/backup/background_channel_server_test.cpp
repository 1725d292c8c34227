/*
 * Runs the channel server over real local sockets inside one process: a test gives the server a
 * handler, listens on a fresh path, writes JSON lines through a Client and compares the JSON lines
 * that come back. Server and client share the test's thread, so an answer can arrive only while an
 * event loop runs, which is why the waits go through QTest::qWaitFor. The last test turns the
 * roles round and lets a plain QLocalServer receive what sendInitialized sends.
 */
#include "backup/background_service/background_channel_server.h"

#include "support/test_env.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

QString newSocketPath()
{
    // Counts up per process, so two tests in one run do not meet on a socket: the first call gives
    // channel-1.sock, the next channel-2.sock.
    static int n = 0;
    return qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/channel-%1.sock").arg(++n);
}

// A host's end of the channel.
struct Client
{
    QLocalSocket socket;

    explicit Client(const QString &path)
    {
        socket.connectToServer(path);
        EXPECT_TRUE(socket.waitForConnected(2000));
    }
    void send(const QByteArray &line)
    {
        socket.write(line);
        socket.flush();
    }
    QJsonObject answer(int timeoutMs = 3000)
    {
        // Spins the event loop so the server on this thread can read, call its handler and reply.
        // A time-out gives an empty object, which then fails the caller's comparison.
        if (!QTest::qWaitFor([&] { return socket.canReadLine(); }, timeoutMs))
            return {};
        return QJsonDocument::fromJson(socket.readLine()).object();
    }
};

} // namespace

TEST(BackgroundChannelServer, AnswersCallsInTheirOrderWithTheirIds)
{
    // Kept outside the handler so that the test decides when the first call finishes.
    std::shared_ptr<QPromise<bool>> slow;
    QStringList calls;
    BackgroundChannelServer server([&](const QString &method, const QJsonValue &arguments) {
        // toString() is empty for an absent argument, so the first call is recorded as "slow:".
        calls << method + QLatin1Char(':') + arguments.toString();
        if (method == QLatin1String("slow")) {
            slow = std::make_shared<QPromise<bool>>();
            slow->start();
            return slow->future();
        }
        return QtFuture::makeReadyFuture(method == QLatin1String("yes"));
    });
    const QString path = newSocketPath();
    ASSERT_TRUE(server.listen(path)) << server.errorText().toStdString();
    Client client(path);
    // One write holds two calls, one ended by a bare newline and one by CR LF, with a number and a
    // string as ids; both ids must come back with their type.
    client.send(
        "{\"method\":\"slow\",\"id\":1}\n{\"method\":\"yes\",\"arguments\":\"a\",\"id\":\"two\"}\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.size() == 2; }, 2000)) << "both calls start at once";
    EXPECT_EQ(calls, (QStringList { QStringLiteral("slow:"), QStringLiteral("yes:a") }));
    // The second call's future is ready from the start, so an answer sent out of turn would show
    // up within this pause.
    QTest::qWait(100);
    EXPECT_FALSE(client.socket.canReadLine()) << "the second answer waits for the first";
    slow->addResult(false);
    slow->finish();
    EXPECT_EQ(client.answer(), (QJsonObject { { "result", false }, { "id", 1 } }));
    EXPECT_EQ(client.answer(), (QJsonObject { { "result", true }, { "id", "two" } }));
}

TEST(BackgroundChannelServer, MalformedCallsGetAnErrorAndTheConnectionStays)
{
    int calls = 0;
    BackgroundChannelServer server([&](const QString &, const QJsonValue &) {
        ++calls;
        return QtFuture::makeReadyFuture(true);
    });
    const QString path = newSocketPath();
    ASSERT_TRUE(server.listen(path));
    Client client(path);
    // Three ways to be wrong: no JSON, JSON that is not an object, and a method that is not a
    // string.
    for (const QByteArray &line :
        { QByteArray("not json\n"), QByteArray("[1,2]\n"), QByteArray("{\"method\":7}\n") }) {
        client.send(line);
        const QJsonObject answer = client.answer();
        EXPECT_EQ(answer.value("result"), QJsonValue(false)) << line.constData();
        EXPECT_FALSE(answer.value("error").toString().isEmpty());
    }
    client.send("{\"method\":\"backgroundFetch\"}\n");
    EXPECT_EQ(client.answer(), (QJsonObject { { "result", true } }));
    // Just the valid call was counted, so the malformed ones were answered without reaching the
    // handler.
    EXPECT_EQ(calls, 1);
}

TEST(BackgroundChannelServer, AFailingHandlerAnswersFalse)
{
    BackgroundChannelServer server([](const QString &, const QJsonValue &) -> QFuture<bool> {
        return QtFuture::makeExceptionalFuture<bool>(std::make_exception_ptr(std::runtime_error("broken")));
    });
    const QString path = newSocketPath();
    ASSERT_TRUE(server.listen(path));
    Client client(path);
    client.send("{\"method\":\"runSyncJobs\"}\n");
    EXPECT_EQ(client.answer(), (QJsonObject { { "result", false }, { "error", "broken" } }));
}

TEST(BackgroundChannelServer, AnOverlongLineEndsTheConnection)
{
    BackgroundChannelServer server(
        [](const QString &, const QJsonValue &) { return QtFuture::makeReadyFuture(true); });
    const QString path = newSocketPath();
    ASSERT_TRUE(server.listen(path));
    Client client(path);
    // There is no newline in these bytes, so the limit has to act on a line that is still
    // unfinished.
    client.send(QByteArray(BackgroundChannelServer::kMaxLineBytes + 10, 'x'));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return client.socket.state() == QLocalSocket::UnconnectedState; }, 3000));
}

TEST(BackgroundChannelServer, OneListenerPerSocketAndStaleSocketsAreReplaced)
{
    const auto handler = [](const QString &, const QJsonValue &) { return QtFuture::makeReadyFuture(true); };
    const QString path = newSocketPath();
    {
        // Lives to the end of this block, so the second server meets a live listener and the later
        // one does not.
        BackgroundChannelServer first(handler);
        ASSERT_TRUE(first.listen(path));
        BackgroundChannelServer second(handler);
        EXPECT_FALSE(second.listen(path));
        EXPECT_TRUE(second.errorText().contains(QStringLiteral("Another background service")));
    }
    writeFile(path, "left behind"); // a file where the socket was, nobody listening
    BackgroundChannelServer later(handler);
    EXPECT_TRUE(later.listen(path)) << later.errorText().toStdString();
}

TEST(BackgroundChannelServer, InitializedGoesToTheHostsSocket)
{
    QLocalServer host;
    const QString path = newSocketPath();
    ASSERT_TRUE(host.listen(path));
    EXPECT_TRUE(BackgroundChannelServer::sendInitialized(path));
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.hasPendingConnections(); }, 2000));
    QLocalSocket *socket = host.nextPendingConnection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return socket->canReadLine(); }, 2000));
    // QJsonObject keeps its keys sorted, which puts "arguments" before "method".
    EXPECT_EQ(socket->readLine(), QByteArray("{\"arguments\":null,\"method\":\"initialized\"}\n"));
    EXPECT_FALSE(BackgroundChannelServer::sendInitialized(newSocketPath(), 200)) << "nobody listens there";
}
