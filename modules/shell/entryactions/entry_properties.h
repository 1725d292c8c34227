#pragma once

#include "browser/file_entry.h"
#include "profiles/storage_profile.h"
#include "s3/replies/s3_object_records.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

namespace halvane {

class S3Client;

// A local time as "EEE, dd MMM yyyy HH:mm:ss" in en_US.
QString formatEntryDate(const QDateTime &time);

// What the properties dialog shows of one entry.
struct EntryProperties
{
    FileEntryPtr entry;
    QString title; // "Folder: name" / "File: name"
    QString propertiesText;
    std::optional<QString> headersText;
    bool nameEncrypted = false;
    bool isFolder = false;
    bool isImage = false;
    // The profile has an encryption password and the entry is a file.
    bool offersEncryptionInfo = false;
    bool hasEncryptionInfo = false;
    // The bucket key of the entry's stored thumbnail, for names that get one.
    std::optional<QString> thumbnailPath;
    // The head read this time, handed on when the dialog asks again with encryption info.
    std::optional<S3ObjectStat> head;
    // Warnings to show beside the dialog ("Object content isn't encrypted").
    QStringList warnings;
    // False when nothing is to be shown but the warnings.
    bool openDialog = true;
};

// What the media previews tell the properties: which names get a thumbnail (by lower-case
// extension) and the key of the stored one. Unset: no thumbnail line.
struct EntryPropertiesMedia
{
    std::function<bool(const QString &extension)> canMakeThumbnail;
    std::function<QString(const FileEntry &entry, bool isRclone)> remoteThumbnailKey;
};
EntryPropertiesMedia &entryPropertiesMedia();

// Gathers the texts; blocking (head and range reads), run it on a worker. The client is only
// used for files of S3 profiles. Throws what the reads throw.
EntryProperties gatherEntryProperties(const StorageProfile &profile, const FileEntryPtr &entry,
    const S3Client *client, std::optional<S3ObjectStat> head = std::nullopt, bool withEncryptionInfo = false);

// How a failed gathering is reported: the toast's text and whether it is only a warning, and the
// log line with its level.
struct EntryPropertiesFailure
{
    enum class Level { info, warning, severe };
    QString toastText;
    bool warningToast = false;
    QString logLine;
    Level level = Level::severe;
};

EntryPropertiesFailure describeEntryPropertiesFailure(const std::exception_ptr &error, const QString &key);

} // namespace halvane
