/*
 * Builds the title and body of the notification for a batch of transfers, from the item that
 * changed and the state of its whole batch. The wording and the notification id both come from one
 * table per transfer type, and a type without an entry gets no notification. The status of the
 * item picks the form: failure count, finished title, or running title with sizes and speed. An
 * empty result means there is nothing to show at this point.
 */
#include "transfers/transfer_notification.h"

#include "transfers/transfer_stats.h"

#include <cmath>

namespace halvane {

namespace {

// The pointers refer to string literals, so copies of this struct stay valid for the whole run.
// The failure word has to fit after "Could not".
struct Words
{
    int id;
    const char *running;
    const char *done;
    const char *failure;
};

std::optional<Words> wordsOf(FileTransferType type)
{
    switch (type) {
    case FileTransferType::download:
        return Words { 59658458, "Downloading", "Downloaded", "download" };
    case FileTransferType::upload:
        return Words { 19648471, "Uploading", "Uploaded", "upload" };
    case FileTransferType::backup:
        return Words { 19648571, "Backing up", "Backed up", "backup" };
    case FileTransferType::offline:
        return Words { 193148874, "Offlining", "Offlined", "offline" };
    case FileTransferType::zip:
        break;
    }
    return std::nullopt;
}

// Counts the failed items against the whole batch: 2 errors among 5 uploads give "Could not upload
// 2 out of 5 files". Returns nothing when none failed.
std::optional<TransferNotificationText> failureText(const Words &words, const QList<TransferItem> &batch)
{
    qsizetype failed = 0;
    for (const TransferItem &item : batch)
        failed += item.status == TransferQueueStatus::error ? 1 : 0;
    if (failed == 0)
        return std::nullopt;
    return TransferNotificationText { QStringLiteral("Could not %1 %2 out of %3 files")
                                          .arg(QLatin1String(words.failure))
                                          .arg(failed)
                                          .arg(batch.size()),
        std::nullopt };
}

} // namespace

std::optional<int> transferNotificationId(FileTransferType type)
{
    const std::optional<Words> words = wordsOf(type);
    return words ? std::optional<int>(words->id) : std::nullopt;
}

std::optional<TransferNotificationText> transferNotificationText(const TransferItem &item,
    const QList<TransferItem> &batch, std::optional<qint64> firstProgressMs, qint64 nowMs)
{
    const std::optional<Words> words = wordsOf(item.transferType);
    if (!words || batch.isEmpty())
        return std::nullopt;
    const QString name = batch.first().displayName;

    if (item.status == TransferQueueStatus::error)
        return failureText(*words, batch);
    if (item.status == TransferQueueStatus::completed) {
        for (const TransferItem &other : batch) {
            // One file finishing isn't announced while others are open: the result is then the
            // failure count, or nothing if no item has failed. Only a fully completed batch gets
            // the finished title.
            if (other.status != TransferQueueStatus::completed)
                return failureText(*words, batch);
        }
        const QString title = batch.size() == 1
            ? QLatin1String(words->done) + QLatin1Char(' ') + name
            : QStringLiteral("%1 %2 files").arg(QLatin1String(words->done)).arg(batch.size());
        return TransferNotificationText { title, std::nullopt };
    }
    if (item.status == TransferQueueStatus::canceled || item.status == TransferQueueStatus::stopped)
        return std::nullopt;

    qsizetype open = 0;
    qint64 done = 0;
    qint64 total = 0;
    for (const TransferItem &other : batch) {
        // Sizes are summed over the whole batch, completed files included, so the percentage
        // describes the batch and not the current file. An unknown size adds 0.
        open += other.status != TransferQueueStatus::completed ? 1 : 0;
        done += other.doneBytes.value_or(0);
        total += other.totalBytes.value_or(0);
    }
    const QString title = open == 1
        ? QLatin1String(words->running) + QLatin1Char(' ') + name
        : QStringLiteral("%1 %2 files").arg(QLatin1String(words->running)).arg(open);
    QString body = formatByteSize(done) + QStringLiteral(" of ") + formatByteSize(total);
    // The total is 0 when no size is known, and the share would then divide by zero. Otherwise it
    // is rounded to the nearest whole: 2 of 3 bytes show as 67%. The second percent sign stays
    // literal, as no digit follows it.
    if (total != 0)
        body += QStringLiteral(" (%1%)").arg(std::llround(double(done) / double(total) * 100.0));
    if (firstProgressMs) {
        // The speed is an average since the batch's first progress, and is left out when none can
        // be computed.
        if (const std::optional<qint64> speed = bytesPerSecondSince(done, *firstProgressMs, nowMs))
            body += QStringLiteral(" - ") + formatByteSize(*speed) + QStringLiteral("/s");
    }
    return TransferNotificationText { title, body };
}

} // namespace halvane
