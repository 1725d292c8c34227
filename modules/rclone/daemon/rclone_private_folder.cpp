#include "rclone/daemon/rclone_private_folder.h"

#include "rclone/daemon/rclone_error.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace halvane {

namespace {

void ensurePrivateBase(const QString &base)
{
    const QByteArray native = QFile::encodeName(base);
    if (!QDir().mkpath(base))
        throw RcloneError(QStringLiteral("Cannot create the transfer folder ") + base);
    struct stat info
    {
    };
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        throw RcloneError(QStringLiteral("The transfer folder is not a folder of this user: ") + base);
    if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        throw RcloneError(QStringLiteral("Cannot protect the transfer folder ") + base);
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
    if (!m_dir->isValid())
        throw RcloneError(
            QStringLiteral("Cannot create a temporary transfer folder: ") + m_dir->errorString());
}

} // namespace halvane
