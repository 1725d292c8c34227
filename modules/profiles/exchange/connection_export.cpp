/*
 * Exports S3 profiles as a JSON file in the Downloads folder. The last function chains the others:
 * find the folder, name the file by time, serialize the profiles, write the bytes. Writing either
 * completes and returns the path, or throws ProfileError.
 */
#include "profiles/exchange/connection_export.h"

#include "profiles/profile_error.h"
#include "profiles/profile_options.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace halvane {

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

std::optional<QString> downloadsDirectory()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        return std::nullopt;
    // The result is not checked; if the folder cannot be made, creating the file in it fails and
    // reports the reason.
    QDir().mkpath(folder);
    return folder;
}

QString writeExportFile(
    const std::optional<QString> &folder, const QString &fileName, const QByteArray &bytes)
{
    if (!folder)
        throw ProfileError(QStringLiteral("There is no Downloads folder to export into"));
    const QString path = QDir(*folder).filePath(fileName);
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL makes an existing file an error instead of overwriting it, and mode 0600 limits
    // access to the owner.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw ProfileError(QStringLiteral("Cannot create %1: %2").arg(path, systemError(errno)));
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    int failure = 0;
    // write may take only part of the data, so the loop advances by what was written and retries
    // after a signal.
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            failure = written < 0 ? errno : EIO;
            break;
        }
        data += written;
        left -= written;
    }
    // Closing can report a late write error, but an earlier failure takes precedence.
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    // O_EXCL ensured that this call created the file, so removing the partial one destroys no
    // earlier export.
    if (failure != 0) {
        ::unlink(native.constData());
        throw ProfileError(QStringLiteral("Cannot write %1: %2").arg(path, systemError(failure)));
    }
    return path;
}

QString s3ExportFileName(qint64 nowMs)
{
    // Rounds to the nearest second: 1499 ms gives 1, 1500 ms gives 2.
    return QStringLiteral("halvane_s3_") + QString::number((nowMs + 500) / 1000) + QStringLiteral(".json");
}

QByteArray s3ExportJson(const QList<StorageProfile> &profiles)
{
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const StorageProfile &profile : profiles) {
        if (isExternalS3Profile(profile))
            array.push_back(profile.toExportJson());
    }
    // Compact output; invalid UTF-8 is replaced instead of making dump throw. With no matching
    // profile the result is "[]".
    return QByteArray::fromStdString(
        array.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

QString exportS3Profiles(const QList<StorageProfile> &profiles, qint64 nowMs)
{
    return writeExportFile(downloadsDirectory(), s3ExportFileName(nowMs), s3ExportJson(profiles));
}

} // namespace halvane
