/*
 * Writes an nginx configuration into a temp folder, starts nginx on it as a child process and
 * leaves the constructor only when the port accepts connections. The port is chosen first, because
 * both the configuration and url() depend on it. The destructor stops the child.
 */
#include "support/nginx_peer.h"

#include "support/peer_error.h"
#include "support/test_env.h"

#include <QThread>

#include <chrono>

namespace halvane::test {

NginxPeer::NginxPeer(const QString &rootDir)
    : m_dir(makeTempDir(QStringLiteral("nginx")))
{
    m_port = freePort();
    // With no daemon and no master process, nginx stays the very process that was started, so
    // stopping that one pid ends the server.
    const QString conf = QStringLiteral(R"(daemon off;
master_process off;
worker_processes 1;
pid %1/nginx.pid;
error_log %1/error.log warn;
events { worker_connections 256; }
http {
    access_log off;
    client_body_temp_path %1/client_body;
    proxy_temp_path %1/proxy;
    fastcgi_temp_path %1/fastcgi;
    uwsgi_temp_path %1/uwsgi;
    scgi_temp_path %1/scgi;
    default_type application/octet-stream;
    server {
        listen 127.0.0.1:%2;
        root %3;
        location ~ ^/([^/]+)/norange/(.*)$ { alias %3/$1/$2; max_ranges 0; }
        location ~ ^/[^/]+/denied/ { return 403; }
        location ~ ^/[^/]+/missing/ { return 404; }
        location /cors/ { alias %3/; add_header Access-Control-Allow-Origin "*" always; }
    }
}
)")
                             .arg(m_dir)
                             .arg(m_port)
                             .arg(rootDir);
    writeFile(m_dir + QStringLiteral("/nginx.conf"), conf.toUtf8());
    m_process.start(QStringLiteral("/usr/sbin/nginx"),
        { QStringLiteral("-p"), m_dir, QStringLiteral("-c"), m_dir + QStringLiteral("/nginx.conf"),
            QStringLiteral("-e"), m_dir + QStringLiteral("/error.log") },
        m_dir + QStringLiteral("/nginx.log"));
    // Up to 500 tries 10 ms apart, about 5 seconds; an nginx that has already exited ends the wait
    // early.
    for (int i = 0; i < 500; ++i) {
        if (portAcceptsConnections(m_port))
            return;
        if (!m_process.isRunning())
            break;
        QThread::msleep(10);
    }
    // ~NginxPeer does not run after this throw, but the destructor of m_process does and stops an
    // nginx that is still running.
    throw PeerError(QStringLiteral("nginx did not start: ") + QString::fromUtf8(m_process.logTail())
        + QString::fromUtf8(readFile(m_dir + QStringLiteral("/error.log"))));
}

NginxPeer::~NginxPeer()
{
    m_process.stop();
}

QString NginxPeer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_port);
}

} // namespace halvane::test
