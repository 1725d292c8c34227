#pragma once

#include "support/peer_process.h"
#include "support/test_env.h"

#include <QString>
#include <QStringList>

namespace halvane::test {

// Debian's RabbitMQ 3.10 as a plain process on 127.0.0.1: its own epmd, node, data and log
// folders below a temporary folder, AMQP on a free port. The virtual host "halvane" and the
// user "halvane" (with password()) are made with rabbitmqctl. One per test binary
// (sharedPeer<RabbitMqPeer>()): a start takes about six seconds.
class RabbitMqPeer
{
public:
    // Throws PeerError when the broker does not come up.
    RabbitMqPeer();
    ~RabbitMqPeer();
    RabbitMqPeer(const RabbitMqPeer &) = delete;
    RabbitMqPeer &operator=(const RabbitMqPeer &) = delete;

    quint16 port() const { return m_amqpPort; }
    QString vhost() const { return QStringLiteral("halvane"); }
    QString user() const { return QStringLiteral("halvane"); }
    QString password() const { return m_password; }
    // "amqp://halvane:PASSWORD@127.0.0.1:PORT/halvane", for amqp-tools.
    QString amqpUrl() const;

    // rabbitmqctl against this node; the result of the call.
    ProcessResult ctl(const QStringList &args) const;
    // The rows of a "-q --no-table-headers" listing of the virtual host, one list of fields
    // (split on tabs) per line: list_queues, list_exchanges, list_bindings (per virtual host),
    // list_channels, list_connections (the whole node).
    QList<QStringList> list(const QString &command, const QStringList &fields) const;
    // Closes every client connection of the virtual host; gives how many it closed.
    int closeAllConnections(const QString &reason = QStringLiteral("closed by test"));

private:
    QProcessEnvironment environment() const;

    QString m_dir;
    QString m_node;
    QString m_password;
    quint16 m_amqpPort = 0;
    quint16 m_distPort = 0;
    quint16 m_epmdPort = 0;
    PeerProcess m_epmd;
    PeerProcess m_server;
};

} // namespace halvane::test
