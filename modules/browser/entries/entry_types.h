#pragma once

#include "browser/entries/entry_names.h"
#include "browser/file_entry.h"

#include <QString>

#include <optional>

namespace halvane {

// The kind of a lower-case extension without its dot ("video", "audio", "image", "pdf", "word",
// "spreadsheet", "powerPoint", "text", "archive", "markdown"), or none: callers use "file".
// Video, audio and a few text types fall back on the MIME type of the extension; images do not.
std::optional<QString> entryTypeForExtension(const QString &lowerExtension);

// lowerExtension of filePath, decrypting the key when filePath is unset.
QString entryLowerExtension(const FileEntry &entry, const EntryNameDecoder *names = nullptr);
// lowerExtension of the name, which must be set (std::logic_error otherwise).
QString entryExtension(const FileEntry &entry);
// The base name of filePath, decrypting the key when filePath is unset.
QString entryBaseName(const FileEntry &entry, const EntryNameDecoder *names = nullptr);
// "folder" for folders, else the kind of filePath's extension, else "file".
QString entryTypeOf(const FileEntry &entry, const EntryNameDecoder *names = nullptr);
// "folder" for folders, else the kind of the name's extension, else "file".
QString entryTypeFromFlags(const FileEntry &entry);

} // namespace halvane
