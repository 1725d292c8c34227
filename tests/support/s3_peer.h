#pragma once

#include "support/s3_access.h"

#include <QString>

namespace halvane::test {

// A running S3 server on 127.0.0.1 for tests; S3rverPeer and SwiftS3Peer are the two.
class S3Peer
{
public:
    S3Peer() = default;
    S3Peer(const S3Peer &) = delete;
    S3Peer &operator=(const S3Peer &) = delete;
    virtual ~S3Peer() = default;

    const S3Access &access() const { return m_access; }
    QString endpoint() const { return m_access.endpoint; }
    QString accessKey() const { return m_access.accessKey; }
    QString secretKey() const { return m_access.secretKey; }
    QString region() const { return m_access.region; }
    quint16 port() const { return m_port; }

    virtual QString name() const = 0;
    // False for s3rver, which takes any signature and anonymous requests too.
    virtual bool verifiesSignatures() const = 0;

    // Creates the bucket with a signed request; throws PeerError on any failure.
    void createBucket(const QString &bucket) const;
    // A new bucket with a unique name that starts with the hint, so tests that share
    // one peer never see each other's objects.
    QString createUniqueBucket(const QString &hint = QStringLiteral("test")) const;

protected:
    S3Access m_access;
    quint16 m_port = 0;
};

} // namespace halvane::test
