#include "sync/sync_task.h"

#include <QCryptographicHash>
#include <QMetaType>

namespace halvane {

namespace {

QVariant optionalText(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariant optionalInt(const std::optional<int> &value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariant optionalFlag(const std::optional<bool> &value)
{
    return value ? QVariant(*value ? 1 : 0) : QVariant();
}

QVariant timeValue(const std::optional<QDateTime> &time)
{
    return time ? QVariant(time->toUTC().toString(Qt::ISODateWithMs)) : QVariant();
}

bool isNull(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

[[noreturn]] void badValue(const QString &key, const QVariant &value)
{
    throw SyncTaskFormatError(
        ("The stored task has a value of another type under \"" + key + "\": " + value.toString())
            .toStdString());
}

QString requiredText(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (isNull(value) || value.typeId() != QMetaType::QString)
        badValue(key, value);
    return value.toString();
}

std::optional<QString> textOrNull(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (isNull(value))
        return std::nullopt;
    if (value.typeId() != QMetaType::QString)
        badValue(key, value);
    return value.toString();
}

bool isIntegerType(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return true;
    default:
        return false;
    }
}

std::optional<qint64> integerOrNull(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (isNull(value))
        return std::nullopt;
    if (!isIntegerType(value))
        badValue(key, value);
    return value.toLongLong();
}

std::optional<bool> flagOrNull(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (isNull(value))
        return std::nullopt;
    return parseStoredFlag(value);
}

std::optional<QDateTime> timeOrNull(const QVariantMap &map, const QString &key)
{
    const std::optional<QString> text = textOrNull(map, key);
    if (!text)
        return std::nullopt;
    // Zone-less text (older rows) is local time, which is what fromString gives it.
    QDateTime time = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!time.isValid())
        badValue(key, *text);
    return time;
}

template <typename T> void replace(T &field, const std::optional<T> &replacement)
{
    if (replacement)
        field = *replacement;
}

} // namespace

std::chrono::seconds syncInterval(const SyncTask &task)
{
    return task.syncEvery.value_or(kDefaultSyncInterval);
}

QVariantMap syncTaskToJson(const SyncTask &task)
{
    QVariantMap map;
    map.insert(QStringLiteral("sourceRemote"), task.sourceRemote);
    map.insert(QStringLiteral("sourceAccountType"), optionalText(task.sourceAccountType));
    map.insert(QStringLiteral("dstRemote"), task.dstRemote);
    map.insert(QStringLiteral("dstAccountType"), optionalText(task.dstAccountType));
    map.insert(QStringLiteral("mode"), enumToName(task.mode));
    map.insert(QStringLiteral("conflict"), task.conflict.value_or(false) ? 1 : 0);
    map.insert(QStringLiteral("syncEverySeconds"),
        task.syncEvery ? QVariant(qint64(task.syncEvery->count())) : QVariant());
    map.insert(QStringLiteral("bisyncMaxDelete"), optionalInt(task.bisyncMaxDelete));
    map.insert(QStringLiteral("enabled"), task.enabled ? 1 : 0);
    map.insert(QStringLiteral("lastExecuted"), timeValue(task.lastExecuted));
    map.insert(QStringLiteral("lastSynced"), timeValue(task.lastSynced));
    map.insert(QStringLiteral("error"), optionalText(task.error));
    map.insert(QStringLiteral("failureCount"), optionalInt(task.failureCount));
    map.insert(QStringLiteral("fileFilter"), optionalText(task.fileFilter));
    map.insert(QStringLiteral("fileWatcher"), task.fileWatcher ? 1 : 0);
    map.insert(QStringLiteral("onlyWifi"), optionalFlag(task.onlyWifi));
    map.insert(QStringLiteral("onlyWhileCharging"), optionalFlag(task.onlyWhileCharging));
    map.insert(QStringLiteral("onlyBatteryNotLow"), optionalFlag(task.onlyBatteryNotLow));
    return map;
}

SyncTask syncTaskFromJson(const QVariantMap &map)
{
    SyncTask task;
    task.sourceRemote = requiredText(map, QStringLiteral("sourceRemote"));
    task.sourceAccountType = textOrNull(map, QStringLiteral("sourceAccountType"));
    task.dstRemote = requiredText(map, QStringLiteral("dstRemote"));
    task.dstAccountType = textOrNull(map, QStringLiteral("dstAccountType"));
    const QString mode = requiredText(map, QStringLiteral("mode"));
    try {
        task.mode = enumFromName<SyncModeRclone>(mode);
    } catch (const std::exception &) {
        throw SyncTaskFormatError(("Unknown sync mode: " + mode).toStdString());
    }
    task.conflict = parseStoredFlag(map.value(QStringLiteral("conflict")));
    if (const auto seconds = integerOrNull(map, QStringLiteral("syncEverySeconds")))
        task.syncEvery = std::chrono::seconds(*seconds);
    if (const auto maxDelete = integerOrNull(map, QStringLiteral("bisyncMaxDelete")))
        task.bisyncMaxDelete = int(*maxDelete);
    task.enabled = parseStoredFlag(map.value(QStringLiteral("enabled")));
    task.lastExecuted = timeOrNull(map, QStringLiteral("lastExecuted"));
    task.lastSynced = timeOrNull(map, QStringLiteral("lastSynced"));
    task.error = textOrNull(map, QStringLiteral("error"));
    if (const auto count = integerOrNull(map, QStringLiteral("failureCount")))
        task.failureCount = int(*count);
    task.fileFilter = textOrNull(map, QStringLiteral("fileFilter"));
    task.fileWatcher = parseStoredFlag(map.value(QStringLiteral("fileWatcher")));
    task.onlyWifi = flagOrNull(map, QStringLiteral("onlyWifi"));
    task.onlyWhileCharging = flagOrNull(map, QStringLiteral("onlyWhileCharging"));
    task.onlyBatteryNotLow = flagOrNull(map, QStringLiteral("onlyBatteryNotLow"));
    return task;
}

bool parseStoredFlag(const QVariant &value)
{
    if (isNull(value))
        return false;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (isIntegerType(value))
        return value.toLongLong() == 1;
    if (value.typeId() == QMetaType::QString)
        return value.toString() == QLatin1String("true");
    return false;
}

SyncTask copySyncTask(const SyncTask &task, const SyncTaskReplacements &r)
{
    SyncTask copy = task;
    replace(copy.sourceRemote, r.sourceRemote);
    replace(copy.sourceAccountType, r.sourceAccountType);
    replace(copy.dstRemote, r.dstRemote);
    replace(copy.dstAccountType, r.dstAccountType);
    replace(copy.mode, r.mode);
    replace(copy.bisyncMaxDelete, r.bisyncMaxDelete);
    replace(copy.syncEvery, r.syncEvery);
    replace(copy.fileFilter, r.fileFilter);
    replace(copy.fileWatcher, r.fileWatcher);
    replace(copy.onlyWifi, r.onlyWifi);
    replace(copy.onlyWhileCharging, r.onlyWhileCharging);
    replace(copy.onlyBatteryNotLow, r.onlyBatteryNotLow);
    copy.resyncRequested.reset();
    return copy;
}

QString syncTaskKey(const SyncTask &task)
{
    QByteArray digests;
    for (const QString &part : { task.sourceRemote, task.dstRemote, enumToName(task.mode) })
        digests += QCryptographicHash::hash(part.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(QCryptographicHash::hash(digests, QCryptographicHash::Sha256).toHex());
}

QString syncTaskId(const SyncTask &task)
{
    return QStringLiteral("sync-") + syncTaskKey(task).left(20);
}

int syncNotificationId(const QString &text)
{
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5);
    quint64 value = 0;
    for (int i = 0; i < 8; ++i)
        value = value * 256 + quint8(digest.at(i));
    return int(value % (quint64(1) << 31));
}

std::chrono::seconds syncBackoffDelay(int failureCount)
{
    const qint64 n = failureCount;
    return std::chrono::seconds(5 * n * n + 5);
}

SyncBackoff syncRetryBackoff(const SyncTask &task, const QDateTime &now)
{
    if (!task.failureCount || !task.lastExecuted)
        return SyncBackoff { now, std::chrono::seconds(0) };
    const std::chrono::seconds delay = syncBackoffDelay(*task.failureCount);
    return SyncBackoff { task.lastExecuted->addSecs(delay.count()), delay };
}

EntryOperationKind operationTypeForMode(SyncModeRclone mode)
{
    switch (mode) {
    case SyncModeRclone::copy:
        return EntryOperationKind::copy;
    case SyncModeRclone::sync:
        return EntryOperationKind::sync;
    case SyncModeRclone::move:
        return EntryOperationKind::move;
    default:
        throw std::invalid_argument(("Unsupported mode: SyncModeRclone." + enumToName(mode)).toStdString());
    }
}

} // namespace halvane
