// Runs transfers through the transfer manager, as the screens do, against any S3 endpoint:
//   transfer_bench --endpoint URL --access-key K --secret-key S [--region R] --bucket B
//                  [--password PW [--v2]] [--part-size BYTES] [--multipart-threshold BYTES]
//                  [--no-head-check] [--panel] (upload FILE_OR_FOLDER PREFIX | download PREFIX DIR)
// With a password the content is encrypted (V1 unless --v2) and so are the names, as rclone's
// crypt remote over the bucket root reads them. --no-head-check turns the profile's check for an
// unchanged object before each upload off, to see what it costs. --panel runs the transfers panel
// of the screens (open, offscreen unless QT_QPA_PLATFORM says otherwise) over the manager, so the
// work the screens do per item is in the figure. Exits non-zero when any item failed. The last
// line gives MB/s, files/s and the peak resident memory.
#include "browser/entries/entry_paths.h"
#include "common/s3_bench_target.h"
#include "crypto/name_cipher.h"
#include "profiles/endpoint_parser.h"
#include "profiles/profile_encryption.h"
#include "profiles/profile_state.h"
#include "s3/requests/s3_client.h"
#include "transfers/download_entry.h"
#include "transfers/transfer_manager.h"
#include "transfers/transfers_panel_state.h"
#include "transfers/ui/transfers_panel.h"
#include "transfers/upload_queue.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

using namespace halvane;

namespace {

// Folder downloads run this many files at once.
constexpr int kDownloadsAtOnce = 5;

int usage()
{
    std::fprintf(stderr,
        "usage: transfer_bench --endpoint URL --access-key K --secret-key S [--region R] --bucket B "
        "[--password PW [--v2]] [--part-size BYTES] [--multipart-threshold BYTES] [--no-head-check] "
        "[--panel] "
        "(upload FILE_OR_FOLDER PREFIX | download PREFIX DIR)\n");
    return 2;
}

// Runs the event loop until the future is done. The loop sleeps between events: a spinning
// wait would take a core from the transfers it measures.
template <typename T> void waitFor(const QFuture<T> &future)
{
    if (future.isFinished())
        return;
    QEventLoop loop;
    QFutureWatcher<T> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    loop.exec();
}

struct Outcome
{
    qint64 bytes = 0;
    qint64 files = 0;
    qint64 failed = 0;
};

Outcome tally(const TransferManager &manager, TransferDirection direction)
{
    Outcome outcome;
    for (const TransferItem &item : manager.activeTransfers()) {
        if (item.direction != direction)
            continue;
        if (item.status == TransferQueueStatus::completed) {
            ++outcome.files;
            outcome.bytes += item.totalBytes.value_or(0);
        } else {
            ++outcome.failed;
            std::fprintf(stderr, "failed: %s: %s\n", qPrintable(item.displayName),
                qPrintable(item.error.value_or(QStringLiteral("not finished"))));
        }
    }
    return outcome;
}

Outcome upload(
    TransferManager &manager, const StorageProfile &profile, const QString &source, const QString &prefix)
{
    const QFileInfo info(source);
    const QString batch = QStringLiteral("transferbnch");
    QFuture<QString> run;
    if (info.isDir()) {
        enqueueFolderUploads(manager, { info.absoluteFilePath() }, batch, prefix);
        run = runUploadQueue(manager, batch);
    } else {
        const QString folderKey = encryptPathForConfig(prefix, encryptionConfigOf(profile));
        run = enqueueUploadSources(manager,
            { UploadSource { info.absoluteFilePath(), info.fileName(), info.size(), folderKey } }, batch);
    }
    waitFor(run);
    return tally(manager, TransferDirection::upload);
}

Outcome download(
    TransferManager &manager, const StorageProfile &profile, const QString &prefix, const QString &dir)
{
    const std::optional<EncryptionConfig> encryption = encryptionConfigOf(profile);
    QString keyPrefix = encryptPathForConfig(prefix, encryption);
    if (!keyPrefix.isEmpty() && !keyPrefix.endsWith(u'/'))
        keyPrefix += u'/';
    const S3Client client = S3Client::fromProfile(profile);
    QList<DownloadSourceEntry> entries;
    std::optional<QString> token;
    do {
        const S3ListObjectsPage page
            = client.listObjectsV2(profile.bucketName, keyPrefix, token, std::nullopt);
        for (const S3ObjectInfo &object : page.objects) {
            DownloadSourceEntry entry;
            entry.key = object.key.value_or(QString());
            entry.filePath = decryptPathForConfig(entry.key.mid(keyPrefix.size()), encryption);
            entry.name = entry.filePath.section(u'/', -1);
            entry.size = object.size;
            entries.append(entry);
        }
        token = page.isTruncated ? page.nextContinuationToken : std::nullopt;
    } while (token);

    // As the folder download of the screens: a new file starts when one of those running ends.
    int running = 0;
    QEventLoop loop;
    for (const DownloadSourceEntry &entry : entries) {
        while (running >= kDownloadsAtOnce)
            loop.exec();
        const QString target = joinLocalPath(dir, entry.filePath);
        QDir().mkpath(QFileInfo(target).path());
        DownloadToFileOptions options;
        options.targetPath = target;
        options.batchId = QStringLiteral("transferbnch");
        ++running;
        // Taking the future itself, the continuation runs on failures too.
        downloadEntryToFile(manager, entry, options).then(&manager, [&running, &loop](const QFuture<void> &) {
            --running;
            loop.quit();
        });
    }
    while (running > 0)
        loop.exec();
    return tally(manager, TransferDirection::download);
}

} // namespace

int main(int argc, char **argv)
{
    bool withPanel = false;
    for (int i = 1; i < argc; ++i)
        withPanel = withPanel || std::strcmp(argv[i], "--panel") == 0;
    if (withPanel && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> application = withPanel
        ? std::make_unique<QApplication>(argc, argv)
        : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication &app = *application;
    QCoreApplication::setOrganizationName(QStringLiteral("Halvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Halvane"));
    const QStringList args = app.arguments().mid(1);
    bench::S3BenchTarget s3;
    QString password;
    bool v2 = false;
    bool noHeadCheck = false;
    std::optional<qint64> partSize, multipartThreshold;
    QStringList command;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (s3.take(args, i))
            continue;
        if (a == u"--password" && hasValue)
            password = args[++i];
        else if (a == u"--part-size" && hasValue)
            partSize = args[++i].toLongLong();
        else if (a == u"--multipart-threshold" && hasValue)
            multipartThreshold = args[++i].toLongLong();
        else if (a == u"--v2")
            v2 = true;
        else if (a == u"--no-head-check")
            noHeadCheck = true;
        else if (a == u"--panel")
            continue;
        else
            command.append(a);
    }
    if (s3.endpoint.isEmpty() || s3.bucket.isEmpty() || command.size() != 3
        || (command[0] != u"upload" && command[0] != u"download") || (v2 && password.isEmpty()))
        return usage();

    try {
        StorageProfile profile(s3.bucket, s3.accessKey, s3.secretKey, s3.endpoint);
        profile.region = s3.region;
        profile.multipartPartSize = partSize;
        profile.multipartStartThreshold = multipartThreshold;
        if (noHeadCheck)
            profile.headSkipSameFilesEnabled = false;
        profile = parseEndpointIntoProfile(profile);
        if (!password.isEmpty())
            profile = withEncryptionPassword(profile, password, v2);
        ProfileState profiles;
        profiles.setProfilesAndCurrent({ profile }, profile);
        TransferManager manager(profiles, systemClock(), true);
        std::unique_ptr<QWidget> host;
        TransfersPanelState panelState;
        if (withPanel) {
            host = std::make_unique<QWidget>();
            host->resize(800, 600);
            new TransfersPanel(manager, panelState, {}, host.get());
            panelState.openTransfersPanel();
            host->show();
        }

        QElapsedTimer timer;
        timer.start();
        const Outcome outcome = command[0] == u"upload" ? upload(manager, profile, command[1], command[2])
                                                        : download(manager, profile, command[1], command[2]);
        const double seconds = std::max(double(timer.nsecsElapsed()) / 1e9, 1e-9);
        manager.disposeTransferManager();

        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("%lld files, %lld bytes, %lld failed in %.2f s\n", qlonglong(outcome.files),
            qlonglong(outcome.bytes), qlonglong(outcome.failed), seconds);
        std::printf("%.2f MB/s, %.1f files/s, peak RSS %.1f MB\n", double(outcome.bytes) / 1e6 / seconds,
            double(outcome.files) / seconds, double(usage.ru_maxrss) / 1024.0);
        return outcome.failed == 0 && outcome.files > 0 ? 0 : 1;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "transfer_bench: %s\n", error.what());
        return 1;
    }
}
