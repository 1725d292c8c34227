#pragma once

#include "profiles/profile_encryption.h"
#include "profiles/profile_state.h"
#include "s3/multipart/upload_state_store.h"
#include "s3/peer_client.h"
#include "support/fault_proxy.h"
#include "support/test_env.h"
#include "transfers/download_entry.h"
#include "transfers/transfer_manager.h"
#include "transfers/upload_queue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace halvane::test {

// A profile for an S3 test peer (or a proxy in front of it), path-style over plain HTTP.
inline StorageProfile profileFor(const S3Access &access, const QString &bucket)
{
    const QUrl url(access.endpoint);
    StorageProfile profile(bucket, access.accessKey, access.secretKey, access.endpoint);
    profile.host = url.host();
    profile.port = url.port(80);
    profile.useSSL = false;
    profile.region = access.region;
    return profile;
}

// Bytes that differ from position to position, so a misplaced part shows.
inline QByteArray patternBytes(qsizetype size, int seed = 0)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + i / 4093 + seed * 7) % 251);
    return bytes;
}

// Sets a file's modification time to the given nanoseconds since the epoch.
inline void setFileTimeNs(const QString &path, qint64 nanos)
{
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = nanos / 1000000000;
    times[1].tv_nsec = nanos % 1000000000;
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

inline qint64 fileTimeNs(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Waits for a future while the event loop runs, as the UI thread would.
template <typename T> bool waitFor(const QFuture<T> &future, int ms = 60000)
{
    const bool done = QTest::qWaitFor([&] { return future.isFinished(); }, ms);
    QCoreApplication::processEvents();
    return done;
}

// The transfer engine against one shared S3 peer behind a fault proxy: a bucket per test, a
// manager on the current profile and a fresh upload-state folder.
template <typename Peer> class TransferPeerFixture : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        peer = &Peer::shared();
        proxy = new FaultProxy(*peer);
    }
    static void TearDownTestSuite()
    {
        delete proxy;
        proxy = nullptr;
    }
    void SetUp() override
    {
        proxy->clearFaults();
        proxy->clearRequests();
        bucket = peer->createUniqueBucket(QStringLiteral("tr"));
        profile = profileFor(proxy->access(), bucket);
        profiles.setProfilesAndCurrent({ profile }, profile);
        stateStore = std::make_shared<UploadStateStore>(makeTempDir(QStringLiteral("uploads")));
        folder = makeTempDir(QStringLiteral("files"));
    }

    void useProfile(const StorageProfile &changed)
    {
        profile = changed;
        profiles.setProfilesAndCurrent({ profile }, profile);
    }

    QString writeLocal(const QString &name, const QByteArray &data)
    {
        const QString path = folder + QLatin1Char('/') + name;
        writeFile(path, data);
        return path;
    }

    // Queues the files (below the prefix) as one batch and runs it to its end; gives the
    // end-of-batch text.
    QString upload(const QStringList &paths, const QString &prefix = {})
    {
        QList<UploadSource> sources;
        for (const QString &path : paths) {
            const QFileInfo info(path);
            sources.append(UploadSource { path, info.fileName(), info.size(), prefix });
        }
        UploadQueueOptions options;
        options.stateStore = stateStore;
        QFuture<QString> run = enqueueUploadSources(manager, sources, randomBatch(), options);
        EXPECT_TRUE(waitFor(run));
        return run.isFinished() && run.resultCount() ? run.result() : QString();
    }

    // The stored item of a key (uploads).
    std::optional<TransferItem> itemOf(const QString &key, FileTransferType type = FileTransferType::upload)
    {
        for (const TransferItem &item : manager.activeTransfers()) {
            if (item.remoteKey == key && item.transferType == type)
                return item;
        }
        return std::nullopt;
    }

    std::optional<TransferItem> download(const QString &key, const QString &name, qint64 size,
        const QString &target, bool findUniqueName = false, qint64 rangedFrom = 256LL * 1024 * 1024)
    {
        FileEntry listed;
        listed.id = key;
        listed.name = name;
        listed.file_size = size;
        const DownloadSourceEntry entry = downloadSourceOf(listed);
        DownloadToFileOptions options;
        options.targetPath = target;
        options.batchId = randomBatch();
        options.findUniqueName = findUniqueName;
        options.rangedFrom = rangedFrom;
        EXPECT_TRUE(waitFor(downloadEntryToFile(manager, entry, options)));
        return itemOf(key, FileTransferType::download);
    }

    int puts(const QString &key) const
    {
        return proxy->count("PUT", objectPath(key), {}) - proxy->count("PUT", objectPath(key), "partNumber=");
    }
    int partPuts(const QString &key) const { return proxy->count("PUT", objectPath(key), "partNumber="); }
    int heads(const QString &key) const { return proxy->count("HEAD", objectPath(key)); }
    QByteArray objectPath(const QString &key) const
    {
        return "/" + bucket.toUtf8() + "/" + QUrl::toPercentEncoding(key, "/");
    }
    S3Client directClient() const { return clientFor(peer->access()); }

    static QString randomBatch()
    {
        static int n = 0;
        return QStringLiteral("batch%1").arg(++n, 7, 10, QLatin1Char('0'));
    }

    static inline Peer *peer = nullptr;
    static inline FaultProxy *proxy = nullptr;
    QString bucket;
    StorageProfile profile;
    ProfileState profiles;
    TransferManager manager { profiles };
    std::shared_ptr<UploadStateStore> stateStore;
    QString folder;
};

} // namespace halvane::test
