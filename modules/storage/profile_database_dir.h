#pragma once

#include <QString>

namespace halvane {

// The per-profile folder of the file index and the offline files: the support folder and the
// profile's storage id (which may hold "/", as base64 does, even first). Created with its parents.
// An id that could leave the support folder (empty, "." or ".." segments, "\" or NUL) is refused
// with a StorageError.
QString profileDatabaseDir(const QString &supportDir, const QString &storageId);

// The support folder itself, created with its parents; a StorageError when it is not given.
QString ensureSupportDir(const QString &supportDir);

} // namespace halvane
