#include "support/s3_peer.h"

#include "support/peer_error.h"
#include "support/s3_request.h"

#include <QUuid>

namespace halvane::test {

void S3Peer::createBucket(const QString &bucket) const
{
    const S3Reply reply = s3Request(m_access, "PUT", QLatin1Char('/') + bucket);
    if (!reply.ok())
        throw PeerError(QStringLiteral("%1: creating bucket %2 failed: HTTP %3 %4 %5")
                            .arg(name(), bucket)
                            .arg(reply.status)
                            .arg(reply.error, QString::fromUtf8(reply.body.left(500))));
}

QString S3Peer::createUniqueBucket(const QString &hint) const
{
    const QString bucket
        = hint.toLower() + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128).left(12);
    createBucket(bucket);
    return bucket;
}

} // namespace halvane::test
