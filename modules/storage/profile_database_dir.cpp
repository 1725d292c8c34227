/*
 * Creates the folder that holds a profile's databases and returns its path, after checking that
 * the storage id cannot lead out of the support folder. Folder failures reach callers as
 * StorageError.
 */
#include "storage/profile_database_dir.h"

#include "storage/storage_error.h"

#include "core/util/private_folder.h"

#include <QDir>

namespace halvane {

namespace {

void makePrivateFolder(const QString &path)
{
    try {
        ensurePrivateFolder(path);
    } catch (const PrivateFolderError &error) {
        throw StorageError(QStringLiteral("Could not create the folder %1: %2").arg(path, error.message()));
    }
}

} // namespace

QString ensureSupportDir(const QString &supportDir)
{
    if (supportDir.isEmpty())
        throw StorageError(QStringLiteral("Unable to get application support directory"));
    makePrivateFolder(supportDir);
    return supportDir;
}

QString profileDatabaseDir(const QString &supportDir, const QString &storageId)
{
    ensureSupportDir(supportDir);
    bool safe
        = !storageId.isEmpty() && !storageId.contains(QLatin1Char('\\')) && !storageId.contains(QChar(0));
    // Only whole segments are refused: "a/../b" fails, while "a..b" passes. A "/" inside the id is
    // allowed and gives nested folders.
    for (const QString &segment : storageId.split(QLatin1Char('/'))) {
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            safe = false;
    }
    if (!safe)
        throw StorageError(QStringLiteral("Not a usable profile storage id"));
    // Joined as text: a base64 id may begin with "/" and must still land below the support folder.
    const QString dir = QDir::cleanPath(supportDir + QLatin1Char('/') + storageId);
    makePrivateFolder(dir);
    return dir;
}

} // namespace halvane
