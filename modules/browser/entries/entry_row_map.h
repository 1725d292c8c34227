#pragma once

#include "browser/file_entry.h"
#include "rclone/operations/rclone_list_entry.h"
#include "storage/entry_row.h"

#include <QVariantMap>

namespace halvane {

// The row map of the local tables: id, name, filePath, file_size, parent_id (empty as null),
// updated_at (ISO 8601 or null), type, etag, is_folder, thumbUrl, fullUrl, share_cek (base64 or
// null), in this order.
QVariantMap fileEntryToRow(const FileEntry &entry);
// Reads a table row or an item of a share listing. Throws StorageError when "id" is missing or
// a field is of the wrong kind; callers fail the whole listing then.
FileEntryPtr fileEntryFromRow(const QVariantMap &row);

// The same through the storage layer's record, which its tables take and give.
EntryRow entryRowOf(const FileEntry &entry);
FileEntryPtr fileEntryFromEntryRow(const EntryRow &row);

// One item of an rclone listing as a row: the path as key and file path, the type from the extension.
EntryRow entryRowOfRcloneItem(const RcloneListEntry &item);

} // namespace halvane
