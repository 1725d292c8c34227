#pragma once

#include "storage/sql_access.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <array>
#include <optional>

class QSqlQuery;
class QSqlRecord;

namespace halvane {

// Where each field of an entry row sits in a query's columns (-1: not selected); found once per
// query, so the rows are read without a map each.
class EntryRowColumns
{
public:
    explicit EntryRowColumns(const QSqlRecord &record);

private:
    friend struct EntryRow;
    std::array<int, 15> m_columns {};
};

// The stored form of one listing entry, as the file index, the offline files and the share
// entries keep it. The browser turns it into its FileEntry and back.
struct EntryRow
{
    // The object key as stored (encrypted names stay encrypted).
    QString id;
    std::optional<QString> name;
    std::optional<QString> filePath;
    std::optional<qint64> fileSize;
    // The parent folder's key; empty at the root (stored as NULL).
    QString parentId;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    // "folder", "file" or a kind from the extension.
    QString type;
    std::optional<QString> etag;
    std::optional<QString> thumbUrl;
    std::optional<QString> fullUrl;
    std::optional<QString> lastVersionId;
    std::optional<QString> deleteMarkerVersionId;
    std::optional<QString> shareId;
    std::optional<QByteArray> shareCek;

    bool isFolder() const { return type == QLatin1String("folder"); }

    // Reads a database row or a listing object. "id" must be text; the others, when present and not
    // null, must be of their kind (texts, an integral file_size, ISO 8601 dates, base64 share_cek).
    // Throws StorageError otherwise. "is_folder" is not read.
    static EntryRow fromMap(const QVariantMap &map);
    // The same from the current row of a query (NULL reads as absent).
    static EntryRow fromQuery(const QSqlQuery &query, const EntryRowColumns &columns);

    // The file index's row: id, name, filePath, file_size, parent_id, updated_at, type, etag, is_folder.
    SqlRow indexRow() const;
    // Binds indexRow's values, in its order, to the positions 0..8 of a prepared statement.
    void bindIndexRow(QSqlQuery &query) const;
    // The share table's row: the index row plus thumbUrl, fullUrl and share_cek.
    SqlRow shareRow() const;

    bool operator==(const EntryRow &) const = default;
};

// ISO 8601 with milliseconds, as the tables store dates.
QString isoDateText(const QDateTime &time);
// Throws StorageError for text that is not an ISO 8601 date.
QDateTime parseIsoDate(const QString &text);

} // namespace halvane
