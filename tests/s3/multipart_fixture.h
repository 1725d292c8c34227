#pragma once

#include "s3/peer_client.h"
#include "support/fault_proxy.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace halvane::test {

// A file holding the bytes, in a fresh folder.
inline QString fileWith(const QByteArray &data)
{
    const QString path = makeTempDir(QStringLiteral("src")) + QStringLiteral("/payload.bin");
    writeFile(path, data);
    return path;
}

// Multipart uploads against one shared peer behind a fault proxy: one bucket per binary, and a
// fresh upload-state folder and clean proxy for each test.
template <typename Peer> class MultipartFixture : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        peer = &Peer::shared();
        bucket = new QString(peer->createUniqueBucket(QStringLiteral("mp")));
        proxy = new FaultProxy(*peer);
    }
    static void TearDownTestSuite()
    {
        delete proxy;
        delete bucket;
    }
    void SetUp() override
    {
        proxy->clearFaults();
        proxy->clearRequests();
        stateDir = makeTempDir(QStringLiteral("uploads"));
    }

    S3Client client() const { return clientFor(proxy->access()); }
    QByteArray objectPath(const QString &key) const { return ("/" + *bucket + "/" + key).toUtf8(); }
    // Part PUTs of the key, or of one part number.
    int partPuts(const QString &key, int partNumber = 0) const
    {
        const QByteArray contains
            = partNumber ? "partNumber=" + QByteArray::number(partNumber) + "&" : "partNumber=";
        return proxy->count("PUT", objectPath(key), contains);
    }

    static inline Peer *peer = nullptr;
    static inline QString *bucket = nullptr;
    static inline FaultProxy *proxy = nullptr;
    QString stateDir;
};

} // namespace halvane::test
