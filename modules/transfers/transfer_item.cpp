/*
 * Derives from a transfer item its progress, end state and worker copy, plus repeatable text names
 * for items and profiles; rcloneJobGroup builds on transferItemId, so a change to that hash
 * changes both.
 */
#include "transfers/transfer_item.h"

#include <QCryptographicHash>

namespace halvane {

double TransferItem::progressFraction() const
{
    if (status == TransferQueueStatus::completed)
        return 1;
    // With 3 of 4 bytes done this gives 0.75.
    if (doneBytes && totalBytes && *totalBytes != 0)
        return double(*doneBytes) / double(*totalBytes);
    return 0;
}

bool TransferItem::isFinished() const
{
    switch (status) {
    case TransferQueueStatus::completed:
    case TransferQueueStatus::error:
    case TransferQueueStatus::canceled:
    case TransferQueueStatus::stopped:
        return true;
    default:
        return false;
    }
}

TransferItem TransferItem::workerCopy() const
{
    TransferItem copy = *this;
    copy.etag.reset();
    copy.doneBytes.reset();
    copy.workerChannel.reset();
    return copy;
}

QString transferItemId(const TransferItem &item)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(item.remoteKey.toUtf8());
    // The explicit length keeps the zero byte, which would otherwise end the literal. It separates
    // key "ab" with type "c" from key "a" with type "bc".
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(enumToName(item.transferType).toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

QString rcloneJobGroup(const TransferItem &item)
{
    return item.batchId + QLatin1Char('-') + transferItemId(item).left(16);
}

QString transferProfileIdentity(const StorageProfile &profile)
{
    if (profile.rcloneRemoteName)
        return QStringLiteral("rclone:") + *profile.rcloneRemoteName;
    return profile.endpoint + QLatin1Char('|') + profile.bucketName + QLatin1Char('|') + profile.keyId
        + QLatin1Char('|') + profile.managedUserId.value_or(QString());
}

} // namespace halvane
