/*
 * Checks that a later start of the application hands its arguments to the first one over a local
 * socket, and that nobody else can take part. Some tests run the probe program as separate
 * processes and follow the lines it prints; others drive SingleInstance inside this process with
 * raw sockets, or call its encoder and decoder directly. The two tests that act as a second user
 * need root and are skipped without it. Tests take a socket path of their own, so a primary left
 * from one cannot answer another.
 */
#include "core/desktop/single_instance.h"

#include "probe_process.h"
#include "support/test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Empty when the variable is unset; the first test checks for that, so a missing setup shows up as
// such.
QString probePath()
{
    return qEnvironmentVariable("HALVANE_SINGLE_INSTANCE_PROBE");
}

// The counter gives each call a new name, probe-1.sock, then probe-2.sock and so on, within the
// runtime folder.
QString newSocketPath()
{
    static int n = 0;
    return qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/probe-%1.sock").arg(++n);
}

// A probe process started in the background.
struct Probe : ProbeProcess
{
    void start(const QString &socket, const QStringList &args)
    {
        // The qualified name is needed: a bare start() with these arguments would call this method
        // again without end. The socket path goes first because the probe takes its first argument
        // as the path and the rest as the message.
        ProbeProcess::start(probePath(), QStringList { socket } + args);
    }
};

// Turns a line such as received ["x"] back into the list holding x. Any other line comes back as a
// single marked entry, so the failed comparison prints what the probe said instead.
QStringList receivedArguments(const QByteArray &line)
{
    const QByteArray prefix = "received ";
    if (!line.startsWith(prefix))
        return { QStringLiteral("<no message: ") + QString::fromUtf8(line) + QLatin1Char('>') };
    QStringList out;
    for (const auto &value : QJsonDocument::fromJson(line.mid(prefix.size())).array())
        out << value.toString();
    return out;
}

TEST(SingleInstance, SecondStartHandsItsArgumentsToTheFirst)
{
    ASSERT_FALSE(probePath().isEmpty());
    const QString socket = newSocketPath();
    Probe first;
    first.start(socket, {});
    // The second start must wait for this line; started earlier, it could win the socket and
    // become the primary itself.
    ASSERT_EQ(first.waitForLine(), QByteArray("primary"));

    // The link carries characters that a shell or URL parser would treat specially, and the path
    // has spaces and non-ASCII letters. Both must arrive unchanged and as two separate arguments.
    const QStringList args { QStringLiteral("halvane://auth/callback?code=abc&state=1"),
        QStringLiteral("/tmp/ä ö/file name.txt") };
    const ProcessResult second = runProcess(probePath(), QStringList { socket } + args);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.out.trimmed(), QByteArray("forwarded"));

    EXPECT_EQ(receivedArguments(first.waitForLine()), args);
    ASSERT_TRUE(first.process->waitForFinished(5000));
    // The probe ends with 0 after a message and with 3 when its time runs out, so this tells the
    // two endings apart.
    EXPECT_EQ(first.process->exitCode(), 0);
}

TEST(SingleInstance, SocketLeftByACrashedInstanceIsTakenOver)
{
    const QString socket = newSocketPath();
    {
        Probe crashed;
        crashed.start(socket, {});
        ASSERT_EQ(crashed.waitForLine(), QByteArray("primary"));
        ::kill(pid_t(crashed.process->processId()), SIGKILL);
        crashed.process->waitForFinished(5000);
    }
    // SIGKILL leaves a process no chance to clean up, so its socket file stays behind. The test
    // rests on that: without the file there would be nothing to take over.
    ASSERT_TRUE(QFileInfo::exists(socket));

    Probe next;
    next.start(socket, {});
    EXPECT_EQ(next.waitForLine(), QByteArray("primary"));
    // Printing "primary" is only a claim. A further start that gets its argument through shows
    // that the new instance really listens at the old path.
    const ProcessResult forwarded = runProcess(probePath(), { socket, QStringLiteral("/minimized") });
    EXPECT_EQ(forwarded.out.trimmed(), QByteArray("forwarded"));
    EXPECT_EQ(receivedArguments(next.waitForLine()), QStringList { QStringLiteral("/minimized") });
}

TEST(SingleInstance, TwoStartsAtOnceMakeOneFirstInstance)
{
    const QString socket = newSocketPath();
    Probe a;
    Probe b;
    a.start(socket, { QStringLiteral("from-a") });
    b.start(socket, { QStringLiteral("from-b") });
    const QByteArray lineA = a.waitForLine();
    const QByteArray lineB = b.waitForLine();
    // Either process may win, so both orders are right. Two primaries, two forwards or a
    // standalone start are not.
    ASSERT_TRUE((lineA == "primary" && lineB == "forwarded") || (lineA == "forwarded" && lineB == "primary"))
        << lineA.constData() << " / " << lineB.constData();
    Probe &primary = lineA == "primary" ? a : b;
    const QString other = lineA == "primary" ? QStringLiteral("from-b") : QStringLiteral("from-a");
    // The winner must receive the loser's argument and not its own: if a is primary, it reports
    // from-b.
    EXPECT_EQ(receivedArguments(primary.waitForLine()), QStringList { other });
}

TEST(SingleInstance, InProcessMessagesArriveAsSignals)
{
    SingleInstance first(newSocketPath());
    ASSERT_EQ(first.start({}), SingleInstance::Role::primary);
    QSignalSpy spy(&first, &SingleInstance::argumentsReceived);
    // A raw peer that sends garbage is dropped; the next good message still arrives.
    QLocalSocket rogue;
    rogue.connectToServer(first.serverPath());
    ASSERT_TRUE(rogue.waitForConnected(2000));
    // A message has to begin with HLV1, so these bytes are wrong from the first letter on and no
    // further input could complete them.
    rogue.write("GET / HTTP/1.1\r\n\r\n");
    rogue.flush();
    // Server and client share this thread, so the wait must run the event loop for the server to
    // read the bytes and hang up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rogue.state() == QLocalSocket::UnconnectedState; }, 3000));
    EXPECT_EQ(spy.count(), 0);
    // The first instance's own thread would block on a nested forward, so a raw client sends it.
    QLocalSocket good;
    good.connectToServer(first.serverPath());
    ASSERT_TRUE(good.waitForConnected(2000));
    good.write(SingleInstance::encodeArguments({ QStringLiteral("x") }));
    good.flush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() == 1; }, 3000));
    EXPECT_EQ(spy.first().first().toStringList(), QStringList { QStringLiteral("x") });
}

TEST(SingleInstance, DecodesOnlyWellFormedBoundedMessages)
{
    // The list includes an empty argument and non-ASCII text, so lengths have to count encoded
    // bytes and a zero length must not be dropped.
    const QByteArray good
        = SingleInstance::encodeArguments({ QStringLiteral("a"), QString(), QStringLiteral("ünï") });
    QStringList out;
    EXPECT_EQ(SingleInstance::decodeArguments(good, out), SingleInstance::DecodeStatus::complete);
    EXPECT_EQ(out, (QStringList { QStringLiteral("a"), QString(), QStringLiteral("ünï") }));

    // Every shorter piece, down to no bytes at all, must count as incomplete and not as malformed.
    // A message may arrive in pieces, and the reader has to tell "wait for more" from "drop the
    // peer".
    for (qsizetype cut = 0; cut < good.size(); ++cut)
        EXPECT_EQ(
            SingleInstance::decodeArguments(good.left(cut), out), SingleInstance::DecodeStatus::incomplete)
            << cut;

    // After the marker comes a four-byte count, high byte first: 00010000 announces 65536
    // arguments. The next message announces one argument of 7fffffff, or 2147483647, bytes. Both
    // must be refused on the announcement alone; taken as incomplete, they would keep the reader
    // waiting and collecting.
    QByteArray tooMany = QByteArrayLiteral("HLV1") + QByteArray::fromHex("00010000");
    QByteArray tooLong
        = QByteArrayLiteral("HLV1") + QByteArray::fromHex("00000001") + QByteArray::fromHex("7fffffff");
    // The explicit size 8 keeps the zero bytes, at which a plain C string would end. The list of
    // 70 is properly encoded and fails only because it holds too many arguments.
    for (const QByteArray &bad : { QByteArray("XLV1\0\0\0\0", 8), tooMany, tooLong, good + "trailing",
             SingleInstance::encodeArguments(QStringList(70, QStringLiteral("x"))) })
        EXPECT_EQ(SingleInstance::decodeArguments(bad, out), SingleInstance::DecodeStatus::malformed)
            << bad.toHex().left(40).constData();
}

// A folder in the machine's shared /tmp that the user "nobody" (65534) can reach, as a second
// user of the machine would.
class SharedFolder
{
public:
    SharedFolder()
        : m_dir(QStringLiteral("/tmp/halvane-peer-XXXXXX"))
    {
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0777);
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// Builds the arguments for setpriv, which switches user and group and then runs the program.
// Clearing the supplementary groups matters, as the process would otherwise keep those of root.
QStringList asNobody(const QString &program, const QStringList &args)
{
    return QStringList { QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
               QStringLiteral("--clear-groups"), program }
        + args;
}

TEST(SingleInstance, AListenerOfAnotherUserGetsNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a second user";
    const SharedFolder shared;
    const QString socket = shared.path() + QStringLiteral("/instance.sock");
    ProbeProcess foreign;
    foreign.start(QStringLiteral("/usr/bin/setpriv"), asNobody(probePath(), { socket }));
    ASSERT_EQ(foreign.waitForLine(), QByteArray("primary"));

    // The socket answers, but it is not ours: no link is handed over and it is not taken over.
    SingleInstance second(socket);
    EXPECT_EQ(second.start({ QStringLiteral("halvane://auth/callback?code=secret") }),
        SingleInstance::Role::standalone);
    // A delivered message would have made the probe print a "received" line and exit. No line and
    // a running process together show that it got nothing.
    EXPECT_FALSE(foreign.process->canReadLine());
    EXPECT_EQ(foreign.process->state(), QProcess::Running);
}

TEST(SingleInstance, AConnectionFromAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a second user";
    const SharedFolder shared;
    SingleInstance first(shared.path() + QStringLiteral("/instance.sock"));
    ASSERT_EQ(first.start({}), SingleInstance::Role::primary);
    // As if the socket's own mode let others in: the peer check still keeps them out.
    ::chmod(QFile::encodeName(first.serverPath()).constData(), 0777);
    QSignalSpy spy(&first, &SingleInstance::argumentsReceived);

    // The message is well formed: a count of 1, a length of 3 and the bytes abc. A refusal can
    // therefore come only from who is connecting. A closed connection yields no byte, so the
    // script prints "answer" with nothing after it.
    const QString client = QStringLiteral(
        "import socket,struct,sys\n"
        "s=socket.socket(socket.AF_UNIX); s.connect(sys.argv[1]); s.settimeout(5)\n"
        "s.sendall(b'HLV1'+struct.pack('>I',1)+struct.pack('>I',3)+b'abc')\n"
        "try:\n d=s.recv(1)\nexcept Exception:\n d=b''\n"
        "print('answer', d.hex())\n");
    QProcess process;
    process.start(QStringLiteral("/usr/bin/setpriv"),
        asNobody(QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), client, first.serverPath() }));
    // The first instance lives on this thread and must handle the connection meanwhile.
    // QProcess::waitForFinished() would block it and the client would wait in vain.
    ASSERT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(process.readAllStandardOutput().trimmed(), QByteArray("answer"))
        << process.readAllStandardError().constData();
    EXPECT_EQ(spy.count(), 0);
}

TEST(SingleInstance, WithoutARuntimeFolderTheSocketIsInAPrivateFolderOfTheUser)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    const QString path = SingleInstance::defaultServerPath();
    // Put back at once, before any check can leave the test, because the other tests build their
    // paths from it.
    qputenv("XDG_RUNTIME_DIR", runtime);

    const QString folder = QDir::tempPath() + QStringLiteral("/halvane-%1").arg(::geteuid());
    EXPECT_EQ(QFileInfo(path).path(), folder);
    struct stat info {};
    // lstat does not follow a symbolic link, so a link placed at this name would fail the
    // directory check below and not be judged by its target.
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask covers the set-id and sticky bits as well, so the mode must be exactly 0700: the
    // owner alone may enter.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(info.st_uid, ::geteuid());

    SingleInstance instance(path);
    EXPECT_EQ(instance.start({}), SingleInstance::Role::primary);
}

TEST(SingleInstance, DefaultSocketIsInThePrivateRuntimeFolder)
{
    const QString path = SingleInstance::defaultServerPath();
    EXPECT_TRUE(path.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/halvane-")));
    EXPECT_TRUE(path.endsWith(QStringLiteral(".sock")));
    // Asking again must give the same path, since separate starts can find each other only if they
    // agree on it.
    EXPECT_EQ(path, SingleInstance::defaultServerPath());
}

} // namespace
