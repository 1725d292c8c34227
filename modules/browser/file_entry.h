#pragma once

#include "browser/entries/optional_text.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace halvane {

// One version or delete marker of an object key.
struct ObjectVersionInfo
{
    bool isLatest = false;
    QString key;
    QDateTime lastModified;
    bool isDeleteMarker = false;
    QString versionId;
    std::optional<qint64> size; // versions only
    std::optional<QString> etag; // versions only

    bool operator==(const ObjectVersionInfo &) const = default;
};

// Versions or markers by key, each list in the order the service returned them.
using ObjectVersionMap = QHash<QString, QList<ObjectVersionInfo>>;

// One file or folder of any listing. Entries are shared (std::shared_ptr) between the folder cache,
// the pages and the transfers, and some operations fill fields in place: copy one with
// FileEntryCopier before changing what it stands for. Optional texts are OptionalText: a large
// folder holds every entry with a dozen of them, most unset.
struct FileEntry
{
    // The object key as stored, encrypted names included.
    QString id;
    OptionalText name;
    // The decrypted full path (equal to id when names are not encrypted).
    OptionalText filePath;
    std::optional<qint64> file_size;
    // The parent folder's key; empty at the root.
    OptionalText parent_id;
    std::optional<QDateTime> created_at;
    std::optional<QDateTime> updated_at;
    // "folder", "file" or a kind of the type table.
    OptionalText type;
    OptionalText thumbUrl;
    OptionalText fullUrl;
    OptionalText mediaUrl;
    OptionalText etag;
    OptionalText lastVersionId;
    OptionalText deleteMarkerVersionId;
    OptionalText versionId;
    std::optional<QList<ObjectVersionInfo>> versions;
    std::optional<QList<ObjectVersionInfo>> deleteMarkers;
    // In a shared listing: the path encrypted under the share's name key; named from it when set.
    OptionalText share_id;
    std::optional<QByteArray> share_cek;

    bool isFolder() const { return type == QStringLiteral("folder"); }
    // The name when set, else the empty text.
    QString displayName() const { return name.value_or(QString()); }

    bool operator==(const FileEntry &) const = default;
};

using FileEntryPtr = std::shared_ptr<FileEntry>;
using FileEntryList = QList<FileEntryPtr>;

inline FileEntryPtr makeFileEntry(FileEntry entry = {})
{
    return std::make_shared<FileEntry>(std::move(entry));
}

// A callable bound to one entry: each call gives a new entry with every field copied, the key and
// the version id replaced when given. Copy and move re-key entries with it; previews point an
// entry at one version.
class FileEntryCopier
{
public:
    explicit FileEntryCopier(FileEntryPtr entry)
        : m_entry(std::move(entry))
    { }
    FileEntryPtr operator()(const std::optional<QString> &id = std::nullopt,
        const std::optional<QString> &versionId = std::nullopt) const;

private:
    FileEntryPtr m_entry;
};

inline FileEntryCopier entryCopier(FileEntryPtr entry)
{
    return FileEntryCopier(std::move(entry));
}

// Paging state of one listing, replaced by each page load.
struct ListingCursor
{
    std::optional<int> currentPage; // numbered sources (file index, offline, share entries)
    std::optional<int> lastPage;
    // S3 folders: NextContinuationToken; version listings: NextKeyMarker.
    std::optional<QString> continuationToken;
    std::optional<bool> hasNext;
    std::optional<QString> nextVersionIdMarker;

    bool operator==(const ListingCursor &) const = default;
};

ListingCursor newListingCursorOnPage1();
// {"current_page", "last_page", "continuation_token", "has_next", "nextVersionIdMarker"} in that
// order, unset fields as null.
QByteArray listingCursorToJson(const ListingCursor &cursor);

} // namespace halvane
