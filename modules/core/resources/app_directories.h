#pragma once

#include <QString>

#include <stdexcept>

namespace halvane {

// A working folder that cannot be named, made or emptied.
class AppDirectoryError : public std::runtime_error
{
public:
    explicit AppDirectoryError(const QString &message);

    QString message() const { return m_message; }

private:
    QString m_message;
};

// Names and makes the working folders, then empties the preview folder. Every instance (the UI,
// the background service, each upload worker) runs it before touching files.
void prepareAppDirectories();

// The application-support folder: the local databases, and the offline copies in "offline".
QString appSupportFolder();
// "quarn" in the user's cache folder (private, 0700): parent of the three caches.
QString appCacheRoot();
// The caches, each with an optional name joined behind a separator.
QString thumbnailCacheFolder(const QString &name = {});
QString fileCacheFolder(const QString &name = {});
// Emptied at every start.
QString previewFolder(const QString &name = {});
// Marks a folder of the preview folder whose copy holds edits not uploaded yet: start-up keeps it.
inline constexpr char kPreviewUploadPendingMarker[] = ".upload-pending";

} // namespace halvane
