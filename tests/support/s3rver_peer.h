#pragma once

#include "support/peer_process.h"
#include "support/s3_peer.h"

#include <QStringList>

namespace halvane::test {

// s3rver (npm, pinned in tests/support/npm) on 127.0.0.1 with its own data folder.
// Key and secret "S3RVER"; it accepts any signature. An upload whose connection drops
// may still be stored, truncated: test interrupted uploads against SwiftS3Peer.
// Starts in the constructor (throws PeerError), stops by PID in the destructor.
class S3rverPeer : public S3Peer
{
public:
    // The buckets are made at start-up.
    explicit S3rverPeer(const QStringList &buckets = {});
    ~S3rverPeer() override;

    // The binary's one shared instance, started on first use; throws PeerError.
    static S3rverPeer &shared();

    QString name() const override { return QStringLiteral("s3rver"); }
    bool verifiesSignatures() const override { return false; }

    QString dataDir() const { return m_dataDir; }
    QString logFile() const { return m_process.logFile(); }
    qint64 pid() const { return m_process.pid(); }

private:
    QString m_dataDir;
    PeerProcess m_process;
};

} // namespace halvane::test
