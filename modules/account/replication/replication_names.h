#pragma once

#include <QByteArray>
#include <QString>

namespace halvane {

inline constexpr char kReplicationNamePrefix[] = "halvane_";

// Base-x with the alphabet "0123456789abcdefghijklmnopqrstuvwxyz": the bytes read as one
// big-endian number written in base 36, one leading "0" per leading zero byte.
QString base36Encode(const QByteArray &bytes);

// "halvane_" + the account's replication name: its fanout exchange.
QString replicationExchangeName(const QString &replicationName);

// "halvane_" + base36 of SHA-256 over the base64-decoded installation id followed by the UTF-8
// exchange name: one queue per installation and exchange, so a renewed lease gives a new queue.
QString replicationQueueName(const QString &installationId, const QString &exchangeName);

} // namespace halvane
