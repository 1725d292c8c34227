/*
 * Fills in the path, name, parent and type of entries, and finds the folders above them. Paths
 * come from a decoder the caller passes or, without one, from the current profile's. newFileEntry
 * builds a whole entry, the two in-place functions complete an existing one, and
 * ancestorFolderEntries climbs by calling parentFolderEntry until it gives null.
 */
#include "browser/entries/entry_completion.h"

#include "browser/entries/entry_paths.h"
#include "browser/entries/entry_types.h"

#include <algorithm>

namespace halvane {

namespace {

const EntryNameDecoder &decoderOr(const EntryNameDecoder *names, std::optional<EntryNameDecoder> &own)
{
    // The fallback is built inside the caller's optional, so the returned reference is valid only
    // while that variable lives.
    if (names)
        return *names;
    own.emplace(EntryNameDecoder::current());
    return *own;
}

} // namespace

FileEntryPtr newFileEntry(const QString &key, const std::optional<QString> &decryptedPath, bool isFolder,
    const EntryNameDecoder *names)
{
    auto entry = makeFileEntry();
    entry->id = key;
    entry->filePath = decryptedPath ? *decryptedPath : decryptKey(key, names);
    entry->name = posixBasename(*entry->filePath);
    // The parent comes from the stored key, not the decrypted path: key "k1/k2" with path
    // "docs/a.txt" gives the name "a.txt" and the parent "k1".
    entry->parent_id = entryParentKey(*entry);
    entry->type = isFolder ? QStringLiteral("folder") : entryTypeOf(*entry, names);
    return entry;
}

void completeEntryFromKey(FileEntry &entry, const EntryNameDecoder *names)
{
    std::optional<EntryNameDecoder> own;
    entry.filePath = decoderOr(names, own).decrypt(entry.id, entry.share_id);
    if (!entry.name)
        entry.name = posixBasename(*entry.filePath);
    if (!entry.parent_id)
        entry.parent_id = parentPathOrEmpty(entry.id);
    if (!entry.isFolder())
        entry.type = entryTypeForExtension(lowerExtension(*entry.filePath)).value_or(QStringLiteral("file"));
}

void resolveEntryNameAndType(FileEntry &entry, const EntryNameDecoder *names)
{
    if (!entry.filePath)
        entry.filePath = decryptKey(entry.id, names);
    if (!entry.name)
        entry.name = posixBasename(*entry.filePath);
    // "file" counts as undecided and is worked out again; a folder or a more specific type stays.
    if (!entry.type || *entry.type == QStringLiteral("file"))
        entry.type = entryTypeOf(entry, names);
}

QString entryParentKey(const FileEntry &entry)
{
    // posixDirname gives "." for "a.txt" and "/" for "/a.txt"; both stand for the root, whose key
    // is empty.
    const QString parent = posixDirname(entry.id);
    return (parent == QStringLiteral(".") || parent == QStringLiteral("/")) ? QString() : parent;
}

FileEntryPtr parentFolderEntry(const FileEntry &entry, const EntryNameDecoder *names)
{
    const QString parent = entryParentKey(entry);
    if (parent.isEmpty())
        return nullptr;
    std::optional<EntryNameDecoder> own;
    const EntryNameDecoder &decoder = decoderOr(names, own);
    if (decoder.isShareLink()) {
        auto bare = makeFileEntry();
        bare->id = parent;
        bare->type = QStringLiteral("folder");
        return bare;
    }
    // Cutting the parent's path from the entry's own saves a decryption; without one, newFileEntry
    // decrypts the parent key.
    const std::optional<QString> path
        = entry.filePath ? std::optional<QString>(parentPathOrEmpty(*entry.filePath)) : std::nullopt;
    return newFileEntry(parent, path, true, &decoder);
}

FileEntryList ancestorFolderEntries(const FileEntry &entry, const EntryNameDecoder *names)
{
    std::optional<EntryNameDecoder> own;
    const EntryNameDecoder &decoder = decoderOr(names, own);
    FileEntryList ancestors;
    // "a/b/c.txt" collects "a/b", then "a", and the reversal puts "a" first. Sharing one decoder
    // spares building a cipher per level.
    for (FileEntryPtr parent = parentFolderEntry(entry, &decoder); parent;
         parent = parentFolderEntry(*parent, &decoder))
        ancestors.append(parent);
    std::reverse(ancestors.begin(), ancestors.end());
    return ancestors;
}

void addParentFolderPaths(const QString &key, const QString &prefix, QHash<QString, bool> &paths)
{
    // Key "p/a/b/c.txt" with prefix "p" marks "a/b" and "a"; a key outside the prefix is used
    // whole. The loop must stop at both "." and "/", since posixDirname returns these unchanged.
    const QString start = prefix + QLatin1Char('/');
    const QString relative = key.startsWith(start) ? key.mid(start.size()) : key;
    for (QString path = posixDirname(relative); path != QStringLiteral(".") && path != QStringLiteral("/");
         path = posixDirname(path))
        paths.insert(path, true);
}

} // namespace halvane
