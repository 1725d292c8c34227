// A multipart upload whose process is killed half-way (transfer_bench, run as a child and
// stopped with SIGKILL) is taken up at the next start: the parts Swift already holds are not sent
// again, and nothing unfinished stays behind.
#include "support/aws_cli.h"
#include "support/swift_peer.h"
#include "transfer_peer_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace halvane;
using namespace halvane::test;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

class KilledUpload : public TransferPeerFixture<SwiftS3Peer>
{
protected:
    int answeredParts(const QByteArray &path, int status) const
    {
        int n = 0;
        for (const FaultProxy::Request &r : proxy->requests())
            n += r.method == "PUT" && r.path() == path && r.query().startsWith("partNumber=") && r.status == status;
        return n;
    }
    bool partAnswered(const QByteArray &path, int part) const
    {
        for (const FaultProxy::Request &r : proxy->requests()) {
            if (r.method == "PUT" && r.path() == path
                && r.query().startsWith("partNumber=" + QByteArray::number(part) + "&") && r.status == 200)
                return true;
        }
        return false;
    }
    QJsonArray unfinishedUploads() const
    {
        const ProcessResult listed = runAws(*peer,
            { QStringLiteral("s3api"), QStringLiteral("list-multipart-uploads"), QStringLiteral("--bucket"), bucket });
        EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
        return QJsonDocument::fromJson(listed.out).object().value(QStringLiteral("Uploads")).toArray();
    }
};

} // namespace

TEST_F(KilledUpload, IsTakenUpAtTheNextStartWithoutResendingStoredParts)
{
    StorageProfile multipart = profile;
    multipart.multipartStartThreshold = 10 * kMiB;
    multipart.multipartPartSize = 5 * kMiB;
    useProfile(multipart);
    const QByteArray data = patternBytes(6 * 5 * kMiB + 12345, 11);
    const QString path = writeLocal(QStringLiteral("movie.bin"), data);
    const QString key = QStringLiteral("restart/movie.bin");
    const QByteArray objectPath = this->objectPath(key);

    // From the third part on nothing is stored, and no abort gets through: the upload can only
    // end by the kill.
    proxy->failNext(
        [objectPath](const FaultProxy::Request &r) {
            if (r.path() != objectPath)
                return false;
            if (r.method == "DELETE")
                return true;
            return r.method == "PUT" && r.query().startsWith("partNumber=") && !r.query().startsWith("partNumber=1&")
                && !r.query().startsWith("partNumber=2&");
        },
        100000, 503);

    QProcess bench;
    bench.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    bench.start(QStringLiteral(HALVANE_TRANSFER_BENCH),
        { QStringLiteral("--endpoint"), proxy->url(), QStringLiteral("--access-key"), peer->accessKey(),
            QStringLiteral("--secret-key"), peer->secretKey(), QStringLiteral("--bucket"), bucket,
            QStringLiteral("--part-size"), QString::number(5 * kMiB), QStringLiteral("--multipart-threshold"),
            QString::number(10 * kMiB), QStringLiteral("upload"), path, QStringLiteral("restart") });
    ASSERT_TRUE(bench.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return bench.state() == QProcess::NotRunning || (partAnswered(objectPath, 1) && partAnswered(objectPath, 2)); },
        120000));
    bench.kill();
    bench.waitForFinished();
    EXPECT_EQ(bench.exitStatus(), QProcess::CrashExit);
    proxy->clearFaults();
    ASSERT_EQ(unfinishedUploads().size(), 1);
    const int stored = answeredParts(objectPath, 200);
    proxy->clearRequests();

    // The next start: the same file to the same key, through a new manager in this process, with
    // the upload records the killed one left in the application-support folder.
    TransferManager restarted(profiles);
    const QString batch = randomBatch();
    QFuture<QString> run = enqueueUploadSources(restarted,
        { UploadSource { path, QStringLiteral("movie.bin"), data.size(), QStringLiteral("restart") } }, batch);
    ASSERT_TRUE(waitFor(run, 120000));
    EXPECT_EQ(run.result(), QStringLiteral("Uploads have finished"));
    EXPECT_FALSE(partAnswered(objectPath, 1));
    EXPECT_FALSE(partAnswered(objectPath, 2));
    EXPECT_EQ(answeredParts(objectPath, 200), 7 - stored);
    EXPECT_TRUE(unfinishedUploads().isEmpty());

    const QString target = makeTempDir(QStringLiteral("down")) + QStringLiteral("/movie.bin");
    download(key, QStringLiteral("movie.bin"), data.size(), target);
    EXPECT_TRUE(readFile(target) == data);
}
