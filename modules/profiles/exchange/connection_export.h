#pragma once

#include "profiles/storage_profile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace halvane {

// The user's Downloads folder (made when it does not exist yet), or none when the system names
// none.
std::optional<QString> downloadsDirectory();

// Writes an export file into the folder and gives its path. Export files hold keys, so the file
// is created new, readable by the user alone (0600), before any byte is written; an existing file
// of that name is never replaced or followed. On a failed write the partial file is removed.
// Throws ProfileError; without a folder (none), the export fails before anything is written.
QString writeExportFile(
    const std::optional<QString> &folder, const QString &fileName, const QByteArray &bytes);

// "halvane_s3_" and the Unix time in whole seconds (rounded to the nearest) and ".json".
QString s3ExportFileName(qint64 nowMs);

// The S3 connections of the list (neither rclone nor hosted), in order, as a JSON array of their
// export form, UTF-8.
QByteArray s3ExportJson(const QList<StorageProfile> &profiles);

// Builds the S3 export and writes it into the Downloads folder; gives the path.
QString exportS3Profiles(const QList<StorageProfile> &profiles, qint64 nowMs);

} // namespace halvane
