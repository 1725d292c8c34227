/*
 * Converts file entries to and from the two row shapes used for storage: the EntryRow record and
 * the QVariantMap of the local tables. entryRowOf and fileEntryFromEntryRow mirror each other
 * field by field, so a field added to one needs its line in the other. fileEntryFromRow takes the
 * longer way from a map, through EntryRow::fromMap and then fileEntryFromEntryRow. Items of an
 * rclone listing become an EntryRow directly, with their type worked out on the way.
 */
#include "browser/entries/entry_row_map.h"

#include "browser/entries/entry_types.h"

namespace halvane {

namespace {

QVariant orNull(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

} // namespace

EntryRow entryRowOf(const FileEntry &entry)
{
    EntryRow row;
    row.id = entry.id;
    row.name = entry.name;
    row.filePath = entry.filePath;
    row.fileSize = entry.file_size;
    // The record holds parent and type as plain text, so unset is flattened to empty here;
    // fileEntryFromEntryRow turns empty back into unset.
    row.parentId = entry.parent_id.value_or(QString());
    row.createdAt = entry.created_at;
    row.updatedAt = entry.updated_at;
    row.type = entry.type.value_or(QString());
    row.etag = entry.etag;
    row.thumbUrl = entry.thumbUrl;
    row.fullUrl = entry.fullUrl;
    row.lastVersionId = entry.lastVersionId;
    row.deleteMarkerVersionId = entry.deleteMarkerVersionId;
    row.shareId = entry.share_id;
    row.shareCek = entry.share_cek;
    return row;
}

FileEntryPtr fileEntryFromEntryRow(const EntryRow &row)
{
    auto entry = makeFileEntry();
    entry->id = row.id;
    entry->name = row.name;
    entry->filePath = row.filePath;
    entry->file_size = row.fileSize;
    // Assigning an empty text would leave parent_id set, and an entry at the root would then look
    // as if it had a parent.
    if (!row.parentId.isEmpty())
        entry->parent_id = row.parentId;
    entry->created_at = row.createdAt;
    entry->updated_at = row.updatedAt;
    if (!row.type.isEmpty())
        entry->type = row.type;
    entry->etag = row.etag;
    entry->thumbUrl = row.thumbUrl;
    entry->fullUrl = row.fullUrl;
    entry->lastVersionId = row.lastVersionId;
    entry->deleteMarkerVersionId = row.deleteMarkerVersionId;
    entry->share_id = row.shareId;
    entry->share_cek = row.shareCek;
    return entry;
}

QVariantMap fileEntryToRow(const FileEntry &entry)
{
    QVariantMap row;
    row.insert(QStringLiteral("id"), entry.id);
    row.insert(QStringLiteral("name"), orNull(entry.name));
    row.insert(QStringLiteral("filePath"), orNull(entry.filePath));
    row.insert(QStringLiteral("file_size"), entry.file_size ? QVariant(*entry.file_size) : QVariant());
    row.insert(QStringLiteral("parent_id"),
        entry.parent_id && !entry.parent_id->isEmpty() ? QVariant(*entry.parent_id) : QVariant());
    row.insert(QStringLiteral("updated_at"),
        entry.updated_at ? QVariant(isoDateText(*entry.updated_at)) : QVariant());
    row.insert(QStringLiteral("type"), orNull(entry.type));
    row.insert(QStringLiteral("etag"), orNull(entry.etag));
    row.insert(QStringLiteral("is_folder"), entry.isFolder());
    row.insert(QStringLiteral("thumbUrl"), orNull(entry.thumbUrl));
    row.insert(QStringLiteral("fullUrl"), orNull(entry.fullUrl));
    row.insert(QStringLiteral("share_cek"),
        entry.share_cek ? QVariant(QString::fromLatin1(entry.share_cek->toBase64())) : QVariant());
    return row;
}

// The key serves as id and path alike, and the one time the listing gives stands for both creation
// and update.
EntryRow entryRowOfRcloneItem(const RcloneListEntry &item)
{
    EntryRow row;
    row.id = item.key;
    row.name = item.name;
    row.filePath = item.key;
    row.fileSize = item.size;
    row.parentId = item.parentKey.value_or(QString());
    row.createdAt = item.modified;
    row.updatedAt = item.modified;
    // The folder flag is asked first, so a folder named "old.zip" stays "folder" and doesn't
    // become "archive". An extension without a known kind gives "file", so the type is never empty
    // here.
    row.type = item.isFolder ? QStringLiteral("folder")
                             : entryTypeForExtension(item.extension).value_or(QStringLiteral("file"));
    return row;
}

FileEntryPtr fileEntryFromRow(const QVariantMap &row)
{
    return fileEntryFromEntryRow(EntryRow::fromMap(row));
}

} // namespace halvane
