#include "support/s3rver_peer.h"

#include "support/peer_error.h"
#include "support/shared_peer.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <thread>

namespace halvane::test {

S3rverPeer::S3rverPeer(const QStringList &buckets)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString script
        = sourceDir() + QStringLiteral("/tests/support/npm/node_modules/s3rver/bin/s3rver.js");
    if (node.isEmpty())
        throw PeerError(QStringLiteral("s3rver: node is not on PATH (run scripts/setup)"));
    if (!QFileInfo::exists(script))
        throw PeerError(QStringLiteral("s3rver: %1 is missing (run scripts/setup)").arg(script));

    const QString dir = makeTempDir(QStringLiteral("s3rver"));
    m_dataDir = dir + QStringLiteral("/data");
    QDir().mkpath(m_dataDir);

    // Node 20 needs the legacy provider, or paged listings answer 500. Port 0 lets the
    // server take a free port itself; it prints which one.
    QStringList args { QStringLiteral("--openssl-legacy-provider"), script, QStringLiteral("--directory"),
        m_dataDir, QStringLiteral("--address"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
        QStringLiteral("0"), QStringLiteral("--no-vhost-buckets") };
    for (const QString &bucket : buckets)
        args << QStringLiteral("--configure-bucket") << bucket;
    m_process.start(node, args, dir + QStringLiteral("/s3rver.log"));

    static const QRegularExpression listening(QStringLiteral("S3rver listening on 127\\.0\\.0\\.1:(\\d+)"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        const auto match = listening.match(QString::fromUtf8(m_process.logTail(1 << 16)));
        if (match.hasMatch()) {
            m_port = quint16(match.captured(1).toUInt());
            break;
        }
        if (!m_process.isRunning())
            throw PeerError(QStringLiteral("s3rver exited with %1:\n%2")
                                .arg(m_process.exitCode())
                                .arg(QString::fromUtf8(m_process.logTail())));
        if (std::chrono::steady_clock::now() >= deadline) {
            const QString log = QString::fromUtf8(m_process.logTail());
            m_process.stop();
            throw PeerError(QStringLiteral("s3rver did not start in 20 s:\n%1").arg(log));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    m_access.endpoint = QStringLiteral("http://127.0.0.1:%1").arg(m_port);
    m_access.accessKey = QStringLiteral("S3RVER");
    m_access.secretKey = QStringLiteral("S3RVER");
    m_access.region = QStringLiteral("us-east-1");
}

S3rverPeer::~S3rverPeer()
{
    m_process.stop();
}

S3rverPeer &S3rverPeer::shared()
{
    return sharedPeer<S3rverPeer>();
}

} // namespace halvane::test
