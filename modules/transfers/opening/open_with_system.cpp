/*
 * Gives an entry a local path and hands that path to a desktop application. On offline pages the
 * path is the offline copy or a duplicate of it; otherwise an EntryFetch downloads the object to
 * the preview path first. A downloaded copy can then be watched, and its saves are queued as
 * uploads through a callback built here, which checks the current profile at each save. The
 * outcome comes through one shared promise, and failures met on the way are shown as toasts and
 * end it with false.
 */
#include "transfers/opening/open_with_system.h"

#include "browser/entries/entry_paths.h"
#include "core/logging/logger.h"
#include "core/resources/app_directories.h"
#include "transfers/archive/entry_downloads.h"
#include "transfers/download_entry.h"
#include "transfers/opening/opened_files_watcher.h"
#include "transfers/transfer_item.h"
#include "transfers/transfer_manager.h"
#include "transfers/upload_queue.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QPromise>
#include <QStandardPaths>
#include <QUrl>
#include <QtConcurrent>

namespace halvane {

namespace {

Logger &log()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

void toast(const OpenWithSystemServices &services, const QString &text)
{
    if (services.showToast)
        services.showToast(text);
}

// A services.openWithSystem hook, when set, replaces the desktop call, and a false from either one
// is told to the user here, so callers need no toast of their own.
bool openWith(const OpenWithSystemServices &services, const QString &path)
{
    const bool opened = services.openWithSystem ? services.openWithSystem(path) : openPathWithDesktop(path);
    if (!opened)
        toast(services, QStringLiteral("No installed application can open this file."));
    return opened;
}

} // namespace

QString previewCopyPath(const StorageProfile &profile, const FileEntry &entry)
{
    // The zero character separates the two parts, so that identity "ab" with id "c" and identity
    // "a" with id "bc" hash differently. The first 16 hex digits keep 64 bits of the digest, for a
    // short folder name.
    const QByteArray id = QCryptographicHash::hash(
        (transferProfileIdentity(profile) + QChar(0) + entry.id).toUtf8(), QCryptographicHash::Sha256)
                              .toHex()
                              .left(16);
    return joinLocalName(previewFolder(QString::fromLatin1(id)), entry.displayName());
}

bool openPathWithDesktop(const QString &path)
{
    // True here means that xdg-open itself was started; startDetached does not wait for it, so a
    // later failure of xdg-open is not reported.
    if (!QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return QProcess::startDetached(QStringLiteral("xdg-open"), { path });
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QFuture<bool> openEntryWithSystem(const OpenWithSystemServices &services, const StorageProfile &profile,
    const FileEntryPtr &entry, OpenWithSystemOptions options)
{
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = promise->future();
    promise->start();
    // Each path out of the function has to call this once; a promise destroyed unfinished cancels
    // its future and leaves it without a result.
    auto finish = [promise](bool opened) {
        promise->addResult(opened);
        promise->finish();
    };

    QString copyPath;
    try {
        copyPath = previewCopyPath(profile, *entry);
    } catch (const std::exception &error) {
        toast(services, QStringLiteral("Preview failed. Please try again. ") + QString::fromUtf8(error.what()));
        finish(false);
        return future;
    }
    QDir().mkpath(QFileInfo(copyPath).absolutePath());

    if (options.offlinePage) {
        const QString offline = options.offlineCopyPath ? options.offlineCopyPath(*entry) : QString();
        if (offline.isEmpty() || !QFileInfo(offline).isFile()) {
            toast(services, QStringLiteral("The offline copy of this file is missing."));
            finish(false);
            return future;
        }
        if (QFileInfo(offline).size() > kOpenInPlaceLimit) {
            finish(openWith(services, offline));
            return future;
        }
        // Up to 50 MiB: copied on a worker, opened back on this thread.
        QtConcurrent::run([offline, copyPath] {
            // QFile::copy does not overwrite, so a copy left from an earlier opening would
            // otherwise make it fail and be opened in place of the current offline file.
            QFile::remove(copyPath);
            QFile::copy(offline, copyPath);
        }).then(qApp, [services, copyPath, finish] { finish(openWith(services, copyPath)); });
        return future;
    }

    // The fetch is about to rewrite this path; under a live watch its own writes would count as
    // saves and be uploaded again.
    if (services.watcher && services.watcher->isWatched(copyPath))
        services.watcher->unwatch(copyPath);

    auto *fetch = new EntryFetch(*services.transfers, downloadSourceOf(*entry), copyPath);
    OpenFetchCard card;
    // The card may outlive the fetch, so its cancel holds a QPointer, which turns null once the
    // fetch is deleted.
    if (services.showFetchCard)
        card = services.showFetchCard(*entry, [fetch = QPointer<EntryFetch>(fetch)] {
            if (fetch)
                fetch->cancel();
        });
    if (card.progress)
        QObject::connect(fetch, &EntryFetch::progress, fetch, card.progress);
    const QString key = entry->id;
    const QString displayName = entry->displayName();
    const QString profileId = transferProfileIdentity(profile);
    QPointer<TransferManager> transfers(services.transfers);
    QPointer<OpenedFilesWatcher> watcher(services.watcher);
    QObject::connect(fetch, &EntryFetch::finished, fetch,
        [services, options, card, fetch, copyPath, key, displayName, profileId, transfers, watcher, finish](
            const QString &error) {
            fetch->deleteLater();
            if (card.close)
                card.close();
            if (!error.isEmpty()) {
                log().warning(QStringLiteral("Preview failed. Error: ") + error);
                toast(services, QStringLiteral("Preview failed. Please try again. ") + error);
                finish(false);
                return;
            }
            if (options.watchChanges && watcher) {
                OpenedFileWatch watch;
                watch.key = key;
                watch.displayName = displayName;
                // "docs/2024/a.txt" gives "docs/2024", and "a.txt", with no slash, gives an empty
                // prefix, the root.
                const int slash = key.lastIndexOf(QLatin1Char('/'));
                watch.targetPrefix = slash < 0 ? QString() : key.left(slash);
                watch.profileId = profileId;
                // Saves go to the key and profile the file came from, never to whichever is current.
                watch.enqueueUpload = [transfers, profileId](const UploadSource &source) -> std::optional<QString> {
                    if (!transfers)
                        return QStringLiteral("The upload could not be queued");
                    // Checked at each save, since the user may have switched profiles while the
                    // file stayed open; the text returned reaches the toast through onRefused.
                    const std::optional<StorageProfile> current = transfers->currentProfile();
                    if (!current || transferProfileIdentity(*current) != profileId)
                        return QStringLiteral("Changes to %1 were not uploaded: switch back to the storage it was opened from.")
                            .arg(source.name);
                    // Until the upload is stored the copy holds the only edit: start-up keeps its folder.
                    const QString marker = QFileInfo(*source.localPath).absoluteDir().filePath(
                        QString::fromLatin1(kPreviewUploadPendingMarker));
                    QFile(marker).open(QIODevice::WriteOnly);
                    enqueueUploadSources(*transfers, { source }).then(transfers.data(), [transfers, source, marker](const QString &) {
                        if (!transfers)
                            return;
                        // The marker goes only when a completed upload of this same local path is
                        // listed; with a failed or absent one it stays in the copy's folder.
                        for (const TransferItem &item : transfers->activeTransfers()) {
                            if (item.localPath == source.localPath && item.transferType == FileTransferType::upload
                                && item.status == TransferQueueStatus::completed) {
                                QFile::remove(marker);
                                return;
                            }
                        }
                    });
                    return std::nullopt;
                };
                watch.onRefused = [services](const QString &message) { toast(services, message); };
                // Watched before the application starts, so that even its first save is seen.
                watcher->watch(copyPath, watch);
            }
            finish(openWith(services, copyPath));
        });
    fetch->start();
    return future;
}

} // namespace halvane
