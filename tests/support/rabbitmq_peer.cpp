/*
 * Runs a RabbitMQ broker for tests, with its own epmd, on loopback ports and with its files in one
 * temp folder. The constructor starts epmd, then the server, waits for the AMQP port and finally
 * creates the virtual host and user that amqpUrl() refers to. The server and every rabbitmqctl
 * call get the same environment, which gives them the same node name, ports and paths; without
 * that the tool would not find the node. Queries and closing connections go through rabbitmqctl as
 * well.
 */
#include "support/rabbitmq_peer.h"

#include "support/peer_error.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QThread>

#include <chrono>

namespace halvane::test {

namespace {

const QString kServerDir = QStringLiteral("/usr/lib/rabbitmq/lib/rabbitmq_server-3.10.8/sbin/");
// Binds Erlang's distribution listener to loopback, for the server as well as for rabbitmqctl.
const QString kDistArgs = QStringLiteral("-kernel inet_dist_use_interface {127,0,0,1}");

// Letters only, so the password can stand in the AMQP URL without escaping.
QString randomLetters(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text.append(QChar(u'a' + QRandomGenerator::global()->bounded(26)));
    return text;
}

} // namespace

RabbitMqPeer::RabbitMqPeer()
    : m_dir(makeTempDir(QStringLiteral("rabbitmq")))
    , m_node(QStringLiteral("halvane%1@localhost").arg(QCoreApplication::applicationPid()))
    , m_password(randomLetters(25))
{
    m_amqpPort = freePort();
    m_distPort = freePort();
    m_epmdPort = freePort();
    // Logging goes to the console and not to a file, so it ends up in server.log, where logTail()
    // finds it for the error message.
    writeFile(m_dir + QStringLiteral("/rabbitmq.conf"),
        QStringLiteral("listeners.tcp.1 = 127.0.0.1:%1\n"
                       "log.console = true\n"
                       "log.console.level = warning\n"
                       "log.file = false\n")
            .arg(m_amqpPort)
            .toUtf8());
    // An empty Erlang list, which needs its final dot: no plugins are enabled.
    writeFile(m_dir + QStringLiteral("/enabled_plugins"), "[].\n");

    // Our own epmd, so that it stops with the fixture and no other node shares it.
    m_epmd.start(QStringLiteral("/usr/bin/epmd"),
        { QStringLiteral("-address"), QStringLiteral("127.0.0.1"), QStringLiteral("-port"),
            QString::number(m_epmdPort) },
        m_dir + QStringLiteral("/epmd.log"), environment());
    for (int i = 0; i < 500 && !portAcceptsConnections(m_epmdPort); ++i)
        QThread::msleep(10);

    // Started after the wait for epmd, so the node can register there and has no need to launch
    // another.
    m_server.start(kServerDir + QStringLiteral("rabbitmq-server"), {}, m_dir + QStringLiteral("/server.log"),
        environment());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!portAcceptsConnections(m_amqpPort)) {
        if (!m_server.isRunning() || std::chrono::steady_clock::now() > deadline) {
            // Read before stopping, so that shutdown messages do not push the cause out of the
            // tail.
            const QByteArray tail = m_server.logTail();
            m_server.stop();
            m_epmd.stop();
            throw PeerError(QStringLiteral("RabbitMQ did not start: ") + QString::fromUtf8(tail));
        }
        QThread::msleep(50);
    }
    const auto must = [this](const QStringList &args) {
        const ProcessResult result = ctl(args);
        if (result.exitCode != 0)
            throw PeerError(
                QStringLiteral("rabbitmqctl %1 failed: %2")
                    .arg(args.join(QLatin1Char(' ')), QString::fromUtf8(result.err + result.out)));
    };
    // An open port does not mean that the node has finished booting, and the commands below need
    // it complete.
    must({ QStringLiteral("await_startup"), QStringLiteral("--timeout"), QStringLiteral("60") });
    must({ QStringLiteral("add_vhost"), vhost() });
    must({ QStringLiteral("add_user"), user(), m_password });
    // The three patterns are the configure, write and read permissions; ".*" covers every name.
    must({ QStringLiteral("set_permissions"), QStringLiteral("-p"), vhost(), user(), QStringLiteral(".*"),
        QStringLiteral(".*"), QStringLiteral(".*") });
}

RabbitMqPeer::~RabbitMqPeer()
{
    // The server goes first, while its epmd still runs, and gets 15 seconds instead of the default
    // 3 to shut down in order.
    m_server.stop(std::chrono::seconds(15));
    m_epmd.stop();
}

QProcessEnvironment RabbitMqPeer::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Erlang keeps its cookie in the home folder. Sharing this one lets rabbitmqctl log in to the
    // node and leaves the user's own cookie alone.
    env.insert(QStringLiteral("HOME"), m_dir);
    env.insert(QStringLiteral("RABBITMQ_NODENAME"), m_node);
    env.insert(QStringLiteral("RABBITMQ_NODE_IP_ADDRESS"), QStringLiteral("127.0.0.1"));
    env.insert(QStringLiteral("RABBITMQ_NODE_PORT"), QString::number(m_amqpPort));
    env.insert(QStringLiteral("RABBITMQ_DIST_PORT"), QString::number(m_distPort));
    env.insert(QStringLiteral("RABBITMQ_MNESIA_BASE"), m_dir + QStringLiteral("/mnesia"));
    env.insert(QStringLiteral("RABBITMQ_LOG_BASE"), m_dir + QStringLiteral("/log"));
    env.insert(QStringLiteral("RABBITMQ_CONFIG_FILE"), m_dir + QStringLiteral("/rabbitmq.conf"));
    env.insert(QStringLiteral("RABBITMQ_ENABLED_PLUGINS_FILE"), m_dir + QStringLiteral("/enabled_plugins"));
    env.insert(QStringLiteral("RABBITMQ_PID_FILE"), m_dir + QStringLiteral("/rabbitmq.pid"));
    env.insert(QStringLiteral("RABBITMQ_SERVER_ADDITIONAL_ERL_ARGS"), kDistArgs);
    env.insert(QStringLiteral("RABBITMQ_CTL_ERL_ARGS"), kDistArgs);
    env.insert(QStringLiteral("ERL_EPMD_ADDRESS"), QStringLiteral("127.0.0.1"));
    env.insert(QStringLiteral("ERL_EPMD_PORT"), QString::number(m_epmdPort));
    return env;
}

QString RabbitMqPeer::amqpUrl() const
{
    // The virtual host goes in unescaped, so its name must be valid in a URL as it is.
    return QStringLiteral("amqp://%1:%2@127.0.0.1:%3/%4")
        .arg(user(), m_password)
        .arg(m_amqpPort)
        .arg(vhost());
}

// Does not throw on a failing command; callers look at the exit code.
ProcessResult RabbitMqPeer::ctl(const QStringList &args) const
{
    return runProcessInEnvironment(kServerDir + QStringLiteral("rabbitmqctl"),
        QStringList { QStringLiteral("-n"), m_node } + args, environment(), {}, std::chrono::seconds(60));
}

QList<QStringList> RabbitMqPeer::list(const QString &command, const QStringList &fields) const
{
    // Connections and channels are listed for the whole node, the rest per virtual host.
    QStringList args { command, QStringLiteral("-q"), QStringLiteral("--no-table-headers") };
    // So "list_queues" gets the -p option and "list_connections" does not.
    if (!command.contains(QLatin1String("connections")) && !command.contains(QLatin1String("channels")))
        args << QStringLiteral("-p") << vhost();
    const ProcessResult result = ctl(args + fields);
    if (result.exitCode != 0)
        throw PeerError(
            QStringLiteral("rabbitmqctl %1 failed: %2").arg(command, QString::fromUtf8(result.err)));
    QList<QStringList> rows;
    for (const QByteArray &line : result.out.split('\n')) {
        // The line is split untrimmed, so an empty last field keeps its column: "q1", a tab and
        // nothing more gives two fields.
        if (!line.trimmed().isEmpty())
            rows.append(QString::fromUtf8(line).split(QLatin1Char('\t')));
    }
    return rows;
}

int RabbitMqPeer::closeAllConnections(const QString &reason)
{
    int closed = 0;
    for (const QStringList &row : list(QStringLiteral("list_connections"), { QStringLiteral("pid") })) {
        // A connection that ended since the listing makes the command fail and is not counted.
        if (ctl({ QStringLiteral("close_connection"), row.value(0), reason }).exitCode == 0)
            ++closed;
    }
    return closed;
}

} // namespace halvane::test
