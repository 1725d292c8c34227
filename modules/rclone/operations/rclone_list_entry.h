#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace halvane {

// One file or folder of an rclone listing, before the browser turns it into its own entry.
struct RcloneListEntry
{
    QString key; // the path from the remote's root
    QString name; // the base name
    QString path;
    std::optional<qint64> size; // files only
    std::optional<QString> parentKey; // the folder part of the path; absent at the root
    std::optional<QDateTime> modified;
    bool isFolder = false;
    // The lower-cased extension without its dot ("" when none); the browser maps it to a type.
    QString extension;
};

struct RcloneDirectoryListing
{
    QList<RcloneListEntry> folderEntries;
    QList<RcloneListEntry> entries; // files
};

} // namespace halvane
