#include "support/swift_peer.h"

#include "support/peer_error.h"
#include "support/s3_request.h"
#include "support/shared_peer.h"
#include "support/test_env.h"

#include <QDir>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

#include <thread>

namespace halvane::test {

namespace {

enum Server { Memcached, Account, Container, Object, Proxy };

const char *const serverNames[] = { "memcached", "account", "container", "object", "proxy" };

const QString python = QStringLiteral("/usr/bin/python3");

QString helperScript()
{
    return sourceDir() + QStringLiteral("/tests/support/swift_peer.py");
}

QString currentUser()
{
    const passwd *pw = getpwuid(geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QStringLiteral("root");
}

// Distinct ports: freePort() may hand out one twice, as each probe closes at once.
QList<quint16> distinctFreePorts(int count)
{
    QList<quint16> ports;
    while (ports.size() < count) {
        const quint16 port = freePort();
        if (port == 0)
            throw PeerError(QStringLiteral("swift: no free port"));
        if (!ports.contains(port))
            ports.append(port);
    }
    return ports;
}

void writeText(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(text.toUtf8()) != text.toUtf8().size())
        throw PeerError(QStringLiteral("swift: cannot write %1").arg(path));
}

} // namespace

SwiftS3Peer::SwiftS3Peer()
{
    if (!QFileInfo::exists(python) || !QFileInfo::exists(QStringLiteral("/usr/bin/memcached")))
        throw PeerError(QStringLiteral("swift: python3 or memcached is missing (run scripts/setup)"));

    m_dir = makeTempDir(QStringLiteral("swift"));
    QDir().mkpath(m_dir + QStringLiteral("/devices/d0"));
    QDir().mkpath(m_dir + QStringLiteral("/cache"));
    QDir().mkpath(m_dir + QStringLiteral("/logs"));

    const QList<quint16> ports = distinctFreePorts(5);
    const quint16 memcachedPort = ports[0];
    const quint16 accountPort = ports[1];
    const quint16 containerPort = ports[2];
    const quint16 objectPort = ports[3];
    m_port = ports[4];
    writeConfigs(memcachedPort, accountPort, containerPort, objectPort);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("EVENTLET_NO_GREENDNS"), QStringLiteral("yes"));
    env.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));

    for (auto &process : m_processes)
        process = std::make_unique<PeerProcess>();

    m_processes[Memcached]->start(QStringLiteral("/usr/bin/memcached"),
        { QStringLiteral("-l"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
            QString::number(memcachedPort), QStringLiteral("-U"), QStringLiteral("0"), QStringLiteral("-u"),
            currentUser() },
        logFile(QStringLiteral("memcached")), env);

    // The proxy reads the rings when it loads, so they come first.
    PeerProcess rings;
    rings.start(python,
        { helperScript(), QStringLiteral("rings"), m_dir, QString::number(accountPort),
            QString::number(containerPort), QString::number(objectPort) },
        logFile(QStringLiteral("rings")), env);
    if (!rings.waitForExit(std::chrono::seconds(30)) || rings.exitCode() != 0) {
        const QString log = QString::fromUtf8(rings.logTail());
        rings.stop();
        fail(QStringLiteral("building the rings failed:\n") + log);
    }

    for (const Server server : { Account, Container, Object, Proxy }) {
        const QString name = QString::fromLatin1(serverNames[server]);
        m_processes[server]->start(python,
            { helperScript(), QStringLiteral("serve"), m_dir, name + QStringLiteral("-server"),
                m_dir + QLatin1Char('/') + name + QStringLiteral(".conf") },
            logFile(name), env);
    }

    m_access.endpoint = QStringLiteral("http://127.0.0.1:%1").arg(m_port);
    m_access.accessKey = QStringLiteral("test:tester");
    m_access.secretKey = QStringLiteral("testing");
    m_access.region = QStringLiteral("us-east-1");

    waitUntilReady(accountPort, containerPort, objectPort);
}

SwiftS3Peer::~SwiftS3Peer()
{
    stopAll();
}

SwiftS3Peer &SwiftS3Peer::shared()
{
    return sharedPeer<SwiftS3Peer>();
}

QString SwiftS3Peer::logFile(const QString &server) const
{
    return m_dir + QStringLiteral("/logs/") + server + QStringLiteral(".log");
}

void SwiftS3Peer::writeConfigs(
    quint16 memcachedPort, quint16 accountPort, quint16 containerPort, quint16 objectPort)
{
    // The packaged /etc/swift limits give 500 for any metadata value over 256 bytes.
    writeText(m_dir + QStringLiteral("/swift.conf"), QStringLiteral(R"([swift-hash]
swift_hash_path_suffix = halvane-test-suffix
swift_hash_path_prefix = halvane-test-prefix

[storage-policy:0]
name = Policy-0
default = yes

[swift-constraints]
max_meta_name_length = 128
max_meta_value_length = 2048
max_meta_count = 90
max_meta_overall_size = 8192
)"));

    // Swift logs to syslog, and there is no /dev/log: the syslog copy goes to a UDP
    // port where nothing listens (the proxy's port number), the console copy to a file.
    // No free-space reserve: by default Swift refuses every write (a 503 "reduce your request
    // rate" through s3api) once the disk holding its folder is more than 99 % full.
    const auto common = [&](quint16 port) {
        return QStringLiteral(R"([DEFAULT]
bind_ip = 127.0.0.1
bind_port = %1
workers = 0
user = %2
swift_dir = %3
devices = %3/devices
mount_check = false
disable_fallocate = true
fallocate_reserve = 0
recon_cache_path = %3/cache
log_udp_host = 127.0.0.1
log_udp_port = %4
log_level = INFO

)")
            .arg(port)
            .arg(currentUser(), m_dir)
            .arg(m_port);
    };

    writeText(m_dir + QStringLiteral("/account.conf"), common(accountPort) + QStringLiteral(R"([pipeline:main]
pipeline = account-server

[app:account-server]
use = egg:swift#account
)"));
    writeText(
        m_dir + QStringLiteral("/container.conf"), common(containerPort) + QStringLiteral(R"([pipeline:main]
pipeline = container-server

[app:container-server]
use = egg:swift#container
)"));
    writeText(m_dir + QStringLiteral("/object.conf"), common(objectPort) + QStringLiteral(R"([pipeline:main]
pipeline = object-server

[app:object-server]
use = egg:swift#object
)"));
    // error_suppression_interval = 0: else one storage error blocks every request for 60 s.
    writeText(m_dir + QStringLiteral("/proxy.conf"),
        common(m_port)
            + QStringLiteral(R"([pipeline:main]
pipeline = catch_errors gatekeeper healthcheck proxy-logging cache listing_formats s3api tempauth copy slo dlo versioned_writes symlink proxy-logging proxy-server

[app:proxy-server]
use = egg:swift#proxy
account_autocreate = true
error_suppression_interval = 0

[filter:catch_errors]
use = egg:swift#catch_errors

[filter:gatekeeper]
use = egg:swift#gatekeeper

[filter:healthcheck]
use = egg:swift#healthcheck

[filter:proxy-logging]
use = egg:swift#proxy_logging

[filter:cache]
use = egg:swift#memcache
memcache_servers = 127.0.0.1:%1

[filter:listing_formats]
use = egg:swift#listing_formats

[filter:s3api]
use = egg:swift#s3api
location = us-east-1
allow_multipart_uploads = true
s3_acl = false

[filter:tempauth]
use = egg:swift#tempauth
user_test_tester = testing .admin

[filter:copy]
use = egg:swift#copy

[filter:slo]
use = egg:swift#slo

[filter:dlo]
use = egg:swift#dlo

[filter:versioned_writes]
use = egg:swift#versioned_writes
allow_object_versioning = true

[filter:symlink]
use = egg:swift#symlink
)")
                  .arg(memcachedPort));
}

void SwiftS3Peer::waitUntilReady(quint16 accountPort, quint16 containerPort, quint16 objectPort)
{
    const S3Access unsigned_ { m_access.endpoint, {}, {}, m_access.region };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        for (std::size_t i = 0; i < m_processes.size(); ++i)
            if (!m_processes[i]->isRunning())
                fail(QStringLiteral("%1 exited with %2")
                         .arg(QLatin1String(serverNames[i]))
                         .arg(m_processes[i]->exitCode()));
        if (portAcceptsConnections(accountPort) && portAcceptsConnections(containerPort)
            && portAcceptsConnections(objectPort)
            && s3Request(unsigned_, "GET", QStringLiteral("/healthcheck"), {}, {}, std::chrono::seconds(2))
                    .status
                == 200)
            return;
        if (std::chrono::steady_clock::now() >= deadline)
            fail(QStringLiteral("not ready in 30 s"));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void SwiftS3Peer::fail(const QString &what)
{
    QString text = QStringLiteral("swift: ") + what;
    for (const auto &process : m_processes)
        if (process && !process->logFile().isEmpty())
            text += QStringLiteral("\n--- %1:\n%2")
                        .arg(process->logFile(), QString::fromUtf8(process->logTail(1500)));
    stopAll();
    throw PeerError(text);
}

void SwiftS3Peer::stopAll()
{
    // memcached takes half a second over SIGTERM and holds nothing worth keeping.
    if (m_processes[Memcached])
        m_processes[Memcached]->stop(std::chrono::milliseconds(0));
    for (const auto &process : m_processes)
        if (process)
            process->terminate();
    for (const auto &process : m_processes)
        if (process)
            process->stop(std::chrono::seconds(2));
}

} // namespace halvane::test
