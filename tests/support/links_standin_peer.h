#pragma once

#include "support/peer_process.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace halvane::test {

// The stand-in of the hosted API's links calls (links_standin/links_standin.js, run by node) on
// 127.0.0.1. Starts in the constructor (throws PeerError), stops by PID in the destructor.
class LinksStandInPeer
{
public:
    explicit LinksStandInPeer(const QString &token = QStringLiteral("test-token"));
    ~LinksStandInPeer();

    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    // What the server knows: {"files", "pending", "thumbs", "failLinkKeys"}.
    void configure(const QJsonObject &config) const;
    // The API requests seen so far: {"method", "path", "headers", "body"}.
    QJsonArray requests() const;
    // The share-key records stored through "/api/link-keys".
    QJsonArray records() const;

private:
    QByteArray call(const QByteArray &method, const QString &path, const QByteArray &body = {}) const;

    quint16 m_port = 0;
    PeerProcess m_process;
};

} // namespace halvane::test
