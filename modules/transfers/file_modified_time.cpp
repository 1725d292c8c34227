/*
 * Reads the modification time through stat, cutting nanoseconds down to whole milliseconds, and
 * asks QFileInfo only when stat fails.
 */
#include "transfers/file_modified_time.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace halvane {

qint64 fileModifiedMs(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QFileInfo(path).lastModified().toMSecsSinceEpoch();
    return qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
}

} // namespace halvane
