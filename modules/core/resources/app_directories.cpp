#include "core/resources/app_directories.h"

#include "core/util/private_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <mutex>

#include <unistd.h>

namespace halvane {

namespace {

std::mutex foldersMutex;
QString supportFolderPath;
QString cacheRootPath;

QString joined(const QString &folder, const QString &name)
{
    return name.isEmpty() ? folder : folder + QLatin1Char('/') + name;
}

// Private to this user (0700), never through a link: the caches hold decrypted copies.
void makeFolder(const QString &path)
{
    try {
        ensurePrivateFolder(path);
    } catch (const PrivateFolderError &error) {
        throw AppDirectoryError(error.message());
    }
}

// The user's own cache folder; without one, a per-user folder in the runtime or temporary folder.
QString defaultCacheRoot()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (!cache.isEmpty())
        return cache + QStringLiteral("/quarn");
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return runtime + QStringLiteral("/quarn");
    const QString temp = QDir::tempPath();
    if (temp.isEmpty())
        return {};
    return temp + QStringLiteral("/quarn-%1").arg(::geteuid());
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

    const QString cacheRoot = defaultCacheRoot();
    if (cacheRoot.isEmpty())
        throw AppDirectoryError(QStringLiteral("Unable to get temporary directory"));
    // The application's own cache folder (the rclone daemon's cache lies there too).
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (!cache.isEmpty())
        makeFolder(cache);
    {
        std::lock_guard lock(foldersMutex);
        cacheRootPath = cacheRoot;
    }
    makeFolder(cacheRoot);

    makeFolder(thumbnailCacheFolder());
    makeFolder(fileCacheFolder());
    makeFolder(previewFolder());
    try {
        emptyFolderWithoutFollowingLinks(previewFolder(), kPreviewUploadPendingMarker);
    } catch (const PrivateFolderError &error) {
        throw AppDirectoryError(error.message());
    }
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
        return defaultCacheRoot();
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
