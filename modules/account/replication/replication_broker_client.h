#pragma once

#include "account/replication/replication_connection_settings.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>

#include <memory>
#include <stdexcept>

namespace halvane {

// A failed broker call. connectionLost: the connection itself is gone (socket error, missed
// heartbeats, closed by the broker), not only the call or its channel.
class BrokerError : public std::runtime_error
{
public:
    BrokerError(const QString &message, bool connectionLost = false)
        : std::runtime_error(message.toStdString())
        , m_connectionLost(connectionLost)
    { }
    bool connectionLost() const { return m_connectionLost; }

private:
    bool m_connectionLost;
};

// The one connection of this process to the message broker (`ReplicationBrokerClient`). The
// AMQP library is not thread-safe: one worker thread owns the connection and runs every call in
// the order asked; results come back as futures and signals on this object's (the UI) thread.
// It connects on the first call that needs the broker. Two channels: one for receiving (opened
// again when the broker closed it) and one for publishing, reused for every message.
class ReplicationBrokerClient : public QObject
{
    Q_OBJECT

public:
    explicit ReplicationBrokerClient(ReplicationConnectionSettings settings, QObject *parent = nullptr);
    // Closes the connection; the queue stays on the broker for the next start.
    ~ReplicationBrokerClient() override;

    const ReplicationConnectionSettings &settings() const { return m_settings; }

    // Declares the fanout exchange and the queue, binds them with the routing key "" and
    // consumes the queue (no-ack, broker-assigned tag), replacing an earlier consumer. Each
    // message of it comes as messageReceived.
    QFuture<void> startConsuming(const QString &exchange, const QString &queue);
    // Cancels the consumer, deletes the queue and, when no other queue is bound to it any more,
    // the exchange; then closes the receiving channel. Broker refusals are not failures here.
    QFuture<void> stopConsuming(const QString &exchange, const QString &queue);
    // Declares the exchange (once per exchange on the channel) and publishes the body with the
    // routing key "", mandatory and immediate off, no properties.
    QFuture<void> publish(const QString &exchange, const QByteArray &body);
    // Closes the channels and the connection; the next call connects anew.
    QFuture<void> disconnectFromBroker();

Q_SIGNALS:
    void messageReceived(const QString &exchange, const QByteArray &body);
    // Receiving stopped without being asked to: the connection ended (socket error, missed
    // heartbeats, closed by the broker), or the broker closed the receiving channel or
    // cancelled the consumer.
    void connectionLost(const QString &reason);

private:
    class Worker;
    ReplicationConnectionSettings m_settings;
    std::unique_ptr<Worker> m_worker;
};

} // namespace halvane
