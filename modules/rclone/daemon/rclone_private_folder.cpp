/*
 * Creates a randomly named folder for one transfer below a common base folder in the cache. The
 * constructor prepares the base first, because the new folder is made inside it. Either step's
 * failure is raised, so a finished object holds a valid folder.
 */
#include "rclone/daemon/rclone_private_folder.h"

#include "rclone/daemon/rclone_error.h"

#include "core/util/private_folder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace halvane {

namespace {

void ensurePrivateBase(const QString &base)
{
    try {
        ensurePrivateFolder(base);
    } catch (const PrivateFolderError &error) {
        // Translated so that callers need to catch only RcloneError.
        throw RcloneError(QStringLiteral("Cannot prepare the transfer folder: ") + error.message());
    }
}

} // namespace

QString RclonePrivateFolder::basePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
        + QStringLiteral("/rclone-transfers");
}

RclonePrivateFolder::RclonePrivateFolder()
{
    const QString base = basePath();
    ensurePrivateBase(base);
    // mkdtemp: a new folder with a random name, mode 0700.
    m_dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/xfer-XXXXXX"));
    // QTemporaryDir does not throw when creation fails, so its state must be asked for.
    if (!m_dir->isValid())
        throw RcloneError(
            QStringLiteral("Cannot create a temporary transfer folder: ") + m_dir->errorString());
}

} // namespace halvane
