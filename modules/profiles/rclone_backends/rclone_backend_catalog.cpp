#include "profiles/rclone_backends/rclone_backend_catalog.h"

#include <QHash>

namespace halvane {

namespace {

const QHash<QString, QString> &displayNames()
{
    static const QHash<QString, QString> names {
        { QStringLiteral("drive"), QStringLiteral("Google Drive") },
        { QStringLiteral("protondrive"), QStringLiteral("Proton Drive") },
        { QStringLiteral("dropbox"), QStringLiteral("Dropbox") },
        { QStringLiteral("onedrive"), QStringLiteral("Microsoft OneDrive") },
        { QStringLiteral("pcloud"), QStringLiteral("pCloud") },
        { QStringLiteral("koofr"), QStringLiteral("Koofr") },
        { QStringLiteral("mega"), QStringLiteral("MEGA") },
        { QStringLiteral("filen"), QStringLiteral("Filen") },
        { QStringLiteral("drime"), QStringLiteral("Drime") },
        { QStringLiteral("box"), QStringLiteral("Box") },
        { QStringLiteral("sharefile"), QStringLiteral("Citrix ShareFile") },
        { QStringLiteral("googlecloudstorage"), QStringLiteral("Google Cloud Storage") },
        { QStringLiteral("googlephotos"), QStringLiteral("Google Photos") },
        { QStringLiteral("hidrive"), QStringLiteral("HiDrive") },
        { QStringLiteral("premiumizeme"), QStringLiteral("premiumize.me") },
        { QStringLiteral("putio"), QStringLiteral("put.io") },
        { QStringLiteral("yandex"), QStringLiteral("Yandex Disk") },
        { QStringLiteral("webdav"), QStringLiteral("WebDAV") },
        { QStringLiteral("sftp"), QStringLiteral("SFTP") },
        { QStringLiteral("ftp"), QStringLiteral("FTP") },
        { QStringLiteral("smb"), QStringLiteral("SMB / CIFS") },
        { QStringLiteral("s3"), QStringLiteral("Amazon S3 compatible") },
        { QStringLiteral("crypt"), QStringLiteral("Encrypt/Decrypt a remote") },
        { QStringLiteral("alias"), QStringLiteral("Alias for an existing remote") },
        { QStringLiteral("local"), QStringLiteral("Local Disk") },
    };
    return names;
}

const QHash<QString, QString> &logoFiles()
{
    static const QHash<QString, QString> logos {
        { QStringLiteral("drive"), QStringLiteral("drive.svg") },
        { QStringLiteral("protondrive"), QStringLiteral("protondrive.svg") },
        { QStringLiteral("dropbox"), QStringLiteral("dropbox.png") },
        { QStringLiteral("onedrive"), QStringLiteral("onedrive.svg") },
        { QStringLiteral("pcloud"), QStringLiteral("pcloud.svg") },
        { QStringLiteral("koofr"), QStringLiteral("koofr.png") },
        { QStringLiteral("mega"), QStringLiteral("mega.png") },
        { QStringLiteral("filen"), QStringLiteral("filen.webp") },
        { QStringLiteral("drime"), QStringLiteral("drime.png") },
        { QStringLiteral("box"), QStringLiteral("box.svg") },
        { QStringLiteral("sharefile"), QStringLiteral("sharefile.png") },
        { QStringLiteral("googlecloudstorage"), QStringLiteral("googlecloudstorage.png") },
        { QStringLiteral("googlephotos"), QStringLiteral("googlephotos.svg") },
        { QStringLiteral("hidrive"), QStringLiteral("hidrive.png") },
        { QStringLiteral("premiumizeme"), QStringLiteral("premiumizeme.svg") },
        { QStringLiteral("putio"), QStringLiteral("putio.png") },
        { QStringLiteral("yandex"), QStringLiteral("yandex.png") },
        { QStringLiteral("s3"), QStringLiteral("s3_48.png") },
    };
    return logos;
}

} // namespace

namespace RcloneBackendCatalog {

QStringList cloudStorageBackendTypes()
{
    return { QStringLiteral("drive"), QStringLiteral("protondrive"), QStringLiteral("dropbox"),
        QStringLiteral("onedrive"), QStringLiteral("pcloud"), QStringLiteral("koofr"), QStringLiteral("mega"),
        QStringLiteral("filen"), QStringLiteral("drime") };
}

QStringList webLoginBackendTypes()
{
    return { QStringLiteral("drive"), QStringLiteral("dropbox"), QStringLiteral("onedrive"),
        QStringLiteral("pcloud"), QStringLiteral("box"), QStringLiteral("sharefile"),
        QStringLiteral("googlecloudstorage"), QStringLiteral("googlephotos"), QStringLiteral("hidrive"),
        QStringLiteral("premiumizeme"), QStringLiteral("putio"), QStringLiteral("yandex") };
}

QStringList protocolBackendTypes()
{
    return { QStringLiteral("webdav"), QStringLiteral("sftp"), QStringLiteral("ftp"), QStringLiteral("smb") };
}

bool isWebLoginBackend(const QString &type)
{
    return webLoginBackendTypes().contains(type);
}

std::optional<QString> backendLogoFile(const QString &type)
{
    const auto found = logoFiles().constFind(type);
    if (found == logoFiles().constEnd())
        return std::nullopt;
    return *found;
}

} // namespace RcloneBackendCatalog

QString backendDisplayName(const QString &type)
{
    return displayNames().value(type, type);
}

bool hasBackendDisplayName(const QString &type)
{
    return displayNames().contains(type);
}

} // namespace halvane
