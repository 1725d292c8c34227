#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace halvane {

// A fresh folder for one transfer's temporary file, readable by us alone (0700) and below a base
// folder that is ours too, so that no other user can see, replace or pre-create the file.
// Removed with everything in it when the object goes. Throws RcloneError.
class RclonePrivateFolder
{
public:
    RclonePrivateFolder();
    QString path() const { return m_dir->path(); }
    QString filePath(const QString &name) const { return m_dir->filePath(name); }

    // The base folder: "rclone-transfers" in the application's cache folder.
    static QString basePath();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

} // namespace halvane
