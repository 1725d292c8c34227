#include "core/resources/app_directories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <mutex>

namespace halvane {

namespace {

std::mutex foldersMutex;
QString supportFolderPath;
QString cacheRootPath;

QString joined(const QString &folder, const QString &name)
{
    return name.isEmpty() ? folder : folder + QLatin1Char('/') + name;
}

void makeFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        throw AppDirectoryError(QStringLiteral("Unable to create folder %1").arg(path));
}

// Links are removed, never followed, so emptying the folder cannot reach beyond it.
void emptyFolder(const QString &path)
{
    const QFileInfoList entries
        = QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString entryPath = entry.absoluteFilePath();
        if (entry.isDir() && !entry.isSymLink()) {
            if (!QDir(entryPath).removeRecursively())
                throw AppDirectoryError(QStringLiteral("Unable to delete %1").arg(entryPath));
            continue;
        }
        QFile file(entryPath);
        if (!file.remove())
            throw AppDirectoryError(
                QStringLiteral("Unable to delete %1: %2").arg(entryPath, file.errorString()));
    }
}

} // namespace

AppDirectoryError::AppDirectoryError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{ }

void prepareAppDirectories()
{
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (support.isEmpty())
        throw AppDirectoryError(QStringLiteral("Unable to get application support directory"));
    {
        std::lock_guard lock(foldersMutex);
        supportFolderPath = support;
    }
    makeFolder(support);

    const QString temp = QDir::tempPath();
    if (temp.isEmpty())
        throw AppDirectoryError(QStringLiteral("Unable to get temporary directory"));
    const QString cacheRoot = temp + QStringLiteral("/quarn");
    {
        std::lock_guard lock(foldersMutex);
        cacheRootPath = cacheRoot;
    }
    makeFolder(cacheRoot);

    makeFolder(thumbnailCacheFolder());
    makeFolder(fileCacheFolder());
    makeFolder(previewFolder());
    emptyFolder(previewFolder());
}

// Before prepareAppDirectories the same paths are named (not made), so that an early caller
// never gets a path at the file-system root.
QString appSupportFolder()
{
    std::lock_guard lock(foldersMutex);
    if (supportFolderPath.isEmpty())
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return supportFolderPath;
}

QString appCacheRoot()
{
    std::lock_guard lock(foldersMutex);
    if (cacheRootPath.isEmpty())
        return QDir::tempPath() + QStringLiteral("/quarn");
    return cacheRootPath;
}

QString thumbnailCacheFolder(const QString &name)
{
    return joined(appCacheRoot() + QStringLiteral("/.thumb"), name);
}

QString fileCacheFolder(const QString &name)
{
    return joined(appCacheRoot() + QStringLiteral("/.file"), name);
}

QString previewFolder(const QString &name)
{
    return joined(appCacheRoot() + QStringLiteral("/preview"), name);
}

} // namespace halvane
