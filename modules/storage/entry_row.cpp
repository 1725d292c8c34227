#include "storage/entry_row.h"

#include "storage/storage_error.h"

#include <QMetaType>
#include <QRegularExpression>

#include <cmath>

namespace halvane {

namespace {

bool present(const QVariantMap &map, const char *key)
{
    const auto it = map.constFind(QLatin1String(key));
    return it != map.constEnd() && !it->isNull();
}

[[noreturn]] void wrongKind(const char *key, const char *kind)
{
    throw StorageError(
        QStringLiteral("Entry field \"%1\" is not %2").arg(QLatin1String(key), QLatin1String(kind)));
}

std::optional<QString> textField(const QVariantMap &map, const char *key)
{
    if (!present(map, key))
        return std::nullopt;
    const QVariant value = map.value(QLatin1String(key));
    if (value.metaType().id() != QMetaType::QString)
        wrongKind(key, "text");
    return value.toString();
}

std::optional<qint64> integerField(const QVariantMap &map, const char *key)
{
    if (!present(map, key))
        return std::nullopt;
    const QVariant value = map.value(QLatin1String(key));
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        return value.toLongLong();
    case QMetaType::Double: {
        // JSON numbers arrive as doubles; only whole ones are sizes.
        const double number = value.toDouble();
        if (std::isfinite(number) && std::floor(number) == number && std::fabs(number) < 9.0e15)
            return qint64(number);
        break;
    }
    default:
        break;
    }
    wrongKind(key, "an integer");
}

std::optional<QDateTime> dateField(const QVariantMap &map, const char *key)
{
    const std::optional<QString> text = textField(map, key);
    if (!text)
        return std::nullopt;
    return parseIsoDate(*text);
}

// Qt binds a null QString as NULL: a present text is written as text, also when empty.
QString nonNull(const QString &value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

QVariant nullable(const std::optional<QString> &value)
{
    return value ? QVariant(nonNull(*value)) : QVariant();
}

} // namespace

QString isoDateText(const QDateTime &time)
{
    return time.toString(Qt::ISODateWithMs);
}

QDateTime parseIsoDate(const QString &text)
{
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        // Fractions longer than milliseconds ("…:42.123456Z") are cut to milliseconds.
        static const QRegularExpression longFraction(QStringLiteral("(\\.\\d{3})\\d+"));
        QString shortened = text;
        shortened.replace(longFraction, QStringLiteral("\\1"));
        parsed = QDateTime::fromString(shortened, Qt::ISODateWithMs);
    }
    if (!parsed.isValid())
        throw StorageError(QStringLiteral("Not an ISO 8601 date: ") + text);
    return parsed;
}

EntryRow EntryRow::fromMap(const QVariantMap &map)
{
    EntryRow row;
    const std::optional<QString> id = textField(map, "id");
    if (!id)
        wrongKind("id", "text");
    row.id = *id;
    row.name = textField(map, "name");
    row.filePath = textField(map, "filePath");
    row.fileSize = integerField(map, "file_size");
    row.parentId = textField(map, "parent_id").value_or(QString());
    row.createdAt = dateField(map, "created_at");
    row.updatedAt = dateField(map, "updated_at");
    row.type = textField(map, "type").value_or(QString());
    row.etag = textField(map, "etag");
    row.thumbUrl = textField(map, "thumbUrl");
    row.fullUrl = textField(map, "fullUrl");
    row.lastVersionId = textField(map, "lastVersionId");
    row.deleteMarkerVersionId = textField(map, "deleteMarkerVersionId");
    row.shareId = textField(map, "share_id");
    if (const std::optional<QString> cek = textField(map, "share_cek")) {
        auto decoded
            = QByteArray::fromBase64Encoding(cek->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            wrongKind("share_cek", "base64 text");
        row.shareCek = *decoded;
    }
    return row;
}

SqlRow EntryRow::indexRow() const
{
    return {
        { QStringLiteral("id"), nonNull(id) },
        { QStringLiteral("name"), nullable(name) },
        { QStringLiteral("filePath"), nullable(filePath) },
        { QStringLiteral("file_size"), fileSize ? QVariant(*fileSize) : QVariant() },
        { QStringLiteral("parent_id"), parentId.isEmpty() ? QVariant() : QVariant(parentId) },
        { QStringLiteral("updated_at"), updatedAt ? QVariant(isoDateText(*updatedAt)) : QVariant() },
        { QStringLiteral("type"), type.isEmpty() ? QVariant() : QVariant(type) },
        { QStringLiteral("etag"), nullable(etag) },
        { QStringLiteral("is_folder"), isFolder() ? 1 : 0 },
    };
}

SqlRow EntryRow::shareRow() const
{
    SqlRow row = indexRow();
    row.append({ QStringLiteral("thumbUrl"), nullable(thumbUrl) });
    row.append({ QStringLiteral("fullUrl"), nullable(fullUrl) });
    row.append({ QStringLiteral("share_cek"),
        shareCek ? QVariant(QString::fromLatin1(shareCek->toBase64())) : QVariant() });
    return row;
}

} // namespace halvane
