#pragma once

#include "support/peer_process.h"
#include "support/s3_peer.h"

#include <array>
#include <memory>

namespace halvane::test {

// OpenStack Swift with its s3api middleware as a one-node, one-replica cluster on
// 127.0.0.1: account, container and object servers, the proxy and a memcached, each on
// a free port, all below one temporary folder with its own swift.conf and rings.
// Access key "test:tester", secret "testing", region "us-east-1", path-style. It checks
// Signature V4 for real. Starts in the constructor (throws PeerError), stops by PID in
// the destructor.
class SwiftS3Peer : public S3Peer
{
public:
    SwiftS3Peer();
    ~SwiftS3Peer() override;

    // The binary's one shared instance, started on first use; throws PeerError.
    static SwiftS3Peer &shared();

    QString name() const override { return QStringLiteral("swift"); }
    bool verifiesSignatures() const override { return true; }

    // The folder with swift.conf, the rings, the server configs, devices and logs.
    QString swiftDir() const { return m_dir; }
    // One log per server: "account", "container", "object", "proxy", "memcached".
    QString logFile(const QString &server) const;

private:
    void writeConfigs(quint16 memcachedPort, quint16 accountPort, quint16 containerPort, quint16 objectPort);
    void waitUntilReady(quint16 accountPort, quint16 containerPort, quint16 objectPort);
    [[noreturn]] void fail(const QString &what);
    void stopAll();

    QString m_dir;
    // memcached, account, container, object, proxy
    std::array<std::unique_ptr<PeerProcess>, 5> m_processes;
};

} // namespace halvane::test
