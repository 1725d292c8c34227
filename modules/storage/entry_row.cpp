/*
 * Converts listing entries between a QVariantMap or a query's current row and the values written
 * to the tables. Both readers go through one template that picks fields by their position in a
 * shared name list and checks each value's kind, so a map and a database row obey the same rules.
 * The writers turn absent optionals, an empty parent key and an empty type into NULL. A value of
 * the wrong kind ends in a StorageError.
 */
#include "storage/entry_row.h"

#include "storage/storage_error.h"

#include <QMetaType>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <tuple>

namespace halvane {

namespace {

// A field is absent when its key or column is missing or its value is NULL.
QVariant fieldOf(const QVariantMap &map, const char *key)
{
    const auto it = map.constFind(QLatin1String(key));
    return it == map.constEnd() || it->isNull() ? QVariant() : *it;
}

[[noreturn]] void wrongKind(const char *key, const char *kind)
{
    throw StorageError(
        QStringLiteral("Entry field \"%1\" is not %2").arg(QLatin1String(key), QLatin1String(kind)));
}

// No conversion is tried: a number in a text field is refused, while an empty string is a present
// value.
std::optional<QString> textField(const QVariant &value, const char *key)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.metaType().id() != QMetaType::QString)
        wrongKind(key, "text");
    return value.toString();
}

std::optional<qint64> integerField(const QVariant &value, const char *key)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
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
        // The bound lies below 2^53 (about 9.007e15), up to which a double holds every whole
        // number exactly. 2048.0 gives 2048, while 10.5 and infinity end in wrongKind. The test
        // must precede the cast, which is undefined for a double out of range.
        if (std::isfinite(number) && std::floor(number) == number && std::fabs(number) < 9.0e15)
            return qint64(number);
        break;
    }
    default:
        break;
    }
    wrongKind(key, "an integer");
}

// An absent value stays absent, but empty text is present and makes parseIsoDate throw.
std::optional<QDateTime> dateField(const QVariant &value, const char *key)
{
    const std::optional<QString> text = textField(value, key);
    if (!text)
        return std::nullopt;
    return parseIsoDate(*text);
}

// The order matters: readEntryRow asks for these by number, and EntryRowColumns stores its
// positions in the same order. A new name needs its own line in readEntryRow and a larger
// m_columns.
const char *const kRowFields[]
    = { "id", "name", "filePath", "file_size", "parent_id", "created_at", "updated_at", "type", "etag",
          "thumbUrl", "fullUrl", "lastVersionId", "deleteMarkerVersionId", "share_id", "share_cek" };

// The fields in one place for a map and for a query's row: `field(i)` gives the value of
// kRowFields[i] or an invalid variant.
template <typename Field> EntryRow readEntryRow(const Field &field)
{
    EntryRow row;
    const std::optional<QString> id = textField(field(0), "id");
    if (!id)
        wrongKind("id", "text");
    row.id = *id;
    row.name = textField(field(1), "name");
    row.filePath = textField(field(2), "filePath");
    row.fileSize = integerField(field(3), "file_size");
    row.parentId = textField(field(4), "parent_id").value_or(QString());
    row.createdAt = dateField(field(5), "created_at");
    row.updatedAt = dateField(field(6), "updated_at");
    row.type = textField(field(7), "type").value_or(QString());
    row.etag = textField(field(8), "etag");
    row.thumbUrl = textField(field(9), "thumbUrl");
    row.fullUrl = textField(field(10), "fullUrl");
    row.lastVersionId = textField(field(11), "lastVersionId");
    row.deleteMarkerVersionId = textField(field(12), "deleteMarkerVersionId");
    row.shareId = textField(field(13), "share_id");
    // toLatin1 turns a character outside Latin-1 into '?', which base64 does not use, so such text
    // is refused as well.
    if (const std::optional<QString> cek = textField(field(14), "share_cek")) {
        auto decoded
            = QByteArray::fromBase64Encoding(cek->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            wrongKind("share_cek", "base64 text");
        row.shareCek = *decoded;
    }
    return row;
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
        // What follows the digits stays, so the time zone survives: "07:15:42.987654+02:00"
        // becomes "07:15:42.987+02:00". The extra digits are dropped, not rounded.
        shortened.replace(longFraction, QStringLiteral("\\1"));
        parsed = QDateTime::fromString(shortened, Qt::ISODateWithMs);
    }
    if (!parsed.isValid())
        throw StorageError(QStringLiteral("Not an ISO 8601 date: ") + text);
    return parsed;
}

EntryRow EntryRow::fromMap(const QVariantMap &map)
{
    return readEntryRow([&map](size_t field) { return fieldOf(map, kRowFields[field]); });
}

EntryRowColumns::EntryRowColumns(const QSqlRecord &record)
{
    // Ties the array's length to the name list, so a name added without enlarging the array stops
    // the build.
    static_assert(std::size(kRowFields) == std::tuple_size_v<decltype(m_columns)>);
    for (size_t i = 0; i < m_columns.size(); ++i)
        m_columns[i] = record.indexOf(QLatin1String(kRowFields[i]));
}

// The query must stand on a row, after a successful next(), and the columns must come from that
// query's own record; positions from another select would put values in the wrong fields.
EntryRow EntryRow::fromQuery(const QSqlQuery &query, const EntryRowColumns &columns)
{
    return readEntryRow([&](size_t field) {
        const int column = columns.m_columns[field];
        return column < 0 ? QVariant() : query.value(column);
    });
}

// The positions match the nine placeholders of kUpsert, so a new order here needs the same order
// there. createdAt, the URLs, the version ids and the share fields are not written, so a row read
// back lacks them.
void EntryRow::bindIndexRow(QSqlQuery &query) const
{
    query.bindValue(0, nonNull(id));
    query.bindValue(1, nullable(name));
    query.bindValue(2, nullable(filePath));
    query.bindValue(3, fileSize ? QVariant(*fileSize) : QVariant());
    query.bindValue(4, parentId.isEmpty() ? QVariant() : QVariant(parentId));
    query.bindValue(5, updatedAt ? QVariant(isoDateText(*updatedAt)) : QVariant());
    query.bindValue(6, type.isEmpty() ? QVariant() : QVariant(type));
    query.bindValue(7, nullable(etag));
    // Derived from type at each write, so the flag that listings sort by agrees with it.
    query.bindValue(8, isFolder() ? 1 : 0);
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

// Starts from indexRow, so a column added there appears here too. shareCek goes out as base64
// text, the form readEntryRow decodes.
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
