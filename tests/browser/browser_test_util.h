#pragma once

#include "browser/browser_controller.h"
#include "browser/operations/storage_operations.h"
#include "profiles/storage_profile.h"
#include "s3/peer_client.h"
#include "support/s3_access.h"
#include "support/swift_peer.h"

#include <QCoreApplication>
#include <QFuture>
#include <QStringList>
#include <QUrl>
#include <QtConcurrent/QtConcurrentMap>

#include <gtest/gtest.h>

namespace halvane::test {

// An S3 profile of a test peer's bucket, its endpoint already parsed.
inline StorageProfile peerProfile(const S3Access &access, const QString &bucket)
{
    const QUrl url(access.endpoint);
    StorageProfile profile(bucket, access.accessKey, access.secretKey, access.endpoint);
    profile.host = url.host();
    profile.port = url.port(80);
    profile.useSSL = false;
    profile.region = access.region;
    return profile;
}

// A fresh bucket with versioning on, on the shared Swift peer, and a profile of it.
class VersionedSwiftBucketTest : public ::testing::Test
{
protected:
    explicit VersionedSwiftBucketTest(QString bucketPrefix)
        : m_bucketPrefix(std::move(bucketPrefix))
    { }
    void SetUp() override
    {
        peer = &SwiftS3Peer::shared();
        bucket = peer->createUniqueBucket(m_bucketPrefix);
        client().setBucketVersioning(bucket, true);
        profile = peerProfile(peer->access(), bucket);
    }
    S3Client client() const { return clientFor(peer->access()); }

    SwiftS3Peer *peer = nullptr;
    QString bucket;
    StorageProfile profile;

private:
    QString m_bucketPrefix;
};

// Small objects under those keys, several at a time (large test folders take long one by one).
inline void putObjects(const S3Access &access, const QString &bucket, const QStringList &keys,
    const QByteArray &body = QByteArrayLiteral("x"))
{
    QtConcurrent::blockingMap(keys, [&](const QString &key) { clientFor(access).putObject(bucket, key, body); });
}

// Runs the event loop until the future ends (continuations of the controller run in it).
template <typename T> T waitFor(QFuture<T> future)
{
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if constexpr (!std::is_void_v<T>)
        return future.result();
}

// A controller of its own over one fixed profile.
struct TestBrowser
{
    explicit TestBrowser(const StorageProfile &profile, bool hideDotFiles = true, FileIndexModel *index = nullptr)
        : controller(BrowserServices { &operations, index, nullptr, {}, [hideDotFiles] { return hideDotFiles; },
            [profile] { return profile; } })
    { }
    StorageOperations operations;
    BrowserController controller;
};

} // namespace halvane::test
