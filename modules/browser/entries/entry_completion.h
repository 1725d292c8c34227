#pragma once

#include "browser/entries/entry_names.h"
#include "browser/file_entry.h"

#include <QHash>
#include <QString>

#include <optional>

namespace halvane {

// An entry made from a key: the path decrypted unless given, name and parent from it, the type
// "folder" or the kind of the extension.
FileEntryPtr newFileEntry(const QString &key, const std::optional<QString> &decryptedPath, bool isFolder,
    const EntryNameDecoder *names = nullptr);

// After a row or a share item was read: filePath always recomputed from the key (or share_id),
// name and parent only when unset, the type from the extension unless a folder.
void completeEntryFromKey(FileEntry &entry, const EntryNameDecoder *names = nullptr);
// The milder form run on every listed entry: decrypts only without a filePath, sets the name only
// when unset, the type only when unset or "file".
void resolveEntryNameAndType(FileEntry &entry, const EntryNameDecoder *names = nullptr);

// The directory part of the key; empty at the root.
QString entryParentKey(const FileEntry &entry);
// None at the root; a bare folder entry on a share-link profile.
FileEntryPtr parentFolderEntry(const FileEntry &entry, const EntryNameDecoder *names = nullptr);
// Every folder above the entry, the top-level one first; never the root.
FileEntryList ancestorFolderEntries(const FileEntry &entry, const EntryNameDecoder *names = nullptr);
// Marks every folder path above the key (with prefix + "/" removed first) in the map.
void addParentFolderPaths(const QString &key, const QString &prefix, QHash<QString, bool> &paths);

} // namespace halvane
