#pragma once

#include "browser/file_entry.h"
#include "transfers/transfer_item.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace halvane {

class TransferManager;

// What a download needs of a listing entry.
struct DownloadSourceEntry
{
    QString key;
    std::optional<QString> name;
    std::optional<qint64> size;
    // The entry's path on an rclone remote.
    QString filePath;
    std::optional<QString> versionId;
    // A share's content key, wrapped under the profile's data key.
    std::optional<QByteArray> shareContentKey;
    // The object's full URL when the listing stored one.
    std::optional<QByteArray> url;
};

// What a download needs of a listing entry: its key, name, size, remote path, version and share key.
DownloadSourceEntry downloadSourceOf(const FileEntry &entry);

struct DownloadToFileOptions
{
    bool findUniqueName = false;
    QString targetPath;
    QString batchId;
    bool registerTransfer = true;
    // Creates the target at once (exclusively) when it does not exist yet, so that no other
    // download takes the name meanwhile.
    bool reserveTarget = true;
    bool notify = true;
    std::optional<QByteArray> url;
    std::function<void(qint64)> onProgress;
    bool rethrowErrors = false;
    bool keepRemoteModTime = true;
    FileTransferType type = FileTransferType::download;
    // Objects of at least this size are read in parallel ranged parts (S3 profiles).
    qint64 rangedFrom = 256LL * 1024 * 1024;
};

// One entry into one local file, as a download item of the manager. The content goes to a
// temporary file created exclusively next to the target and is renamed onto the target only
// when the whole object arrived and checked; a failure leaves any existing file untouched and
// removes only what this download created. The future ends when the download has; it fails only
// with rethrowErrors.
QFuture<void> downloadEntryToFile(
    TransferManager &manager, const DownloadSourceEntry &entry, DownloadToFileOptions options);

// The unique-name candidates of a target: n = 0 is the target itself, then "name (n).ext" with
// the extension in lower case, in the target's folder. Throws UnsafeLocalNameError for an entry
// name that would leave the folder.
QString uniqueNameCandidate(const QString &targetPath, const QString &entryName, int n);

// An entry fetched for opening or preview, into a file or into memory, outside the transfer
// list. Emits progress (bytes received) and finished; cancel() stops it ("Download cancelled").
class EntryFetch : public QObject
{
    Q_OBJECT

public:
    // An empty filePath fetches into memory (bytes()).
    EntryFetch(TransferManager &manager, DownloadSourceEntry entry, QString filePath = {},
        QObject *parent = nullptr);
    ~EntryFetch() override;

    void start();
    void cancel();
    QByteArray bytes() const { return m_bytes; }
    QFuture<void> future() const { return m_future; }

Q_SIGNALS:
    void progress(qint64 bytes);
    // An empty error means success.
    void finished(const QString &error);

private:
    TransferManager &m_manager;
    DownloadSourceEntry m_entry;
    QString m_filePath;
    CancelToken m_cancel;
    QString m_group;
    QByteArray m_bytes;
    QFuture<void> m_future;
};

// The text of an entry for the text preview: its offline copy when one is given, else fetched
// into memory; malformed UTF-8 is tolerated. The future gives the text, or an error text.
struct TextPreviewContent
{
    QString text;
    std::optional<QString> error;
};
QFuture<TextPreviewContent> loadTextPreviewContent(TransferManager &manager, const DownloadSourceEntry &entry,
    const std::optional<QString> &offlineCopyPath);

} // namespace halvane
