#pragma once

#include <QString>

#include <stdexcept>

class QFileDevice;

namespace halvane {

// A folder or file of this user that cannot be made private.
class PrivateFolderError : public std::runtime_error
{
public:
    explicit PrivateFolderError(const QString &message);

    QString message() const { return m_message; }

private:
    QString m_message;
};

// Makes the folder (missing parents too) and leaves it a real folder owned by this user with mode
// 0700. Whatever else sits at the path (a link, a file, a folder of another user or one that
// others may write to) is moved aside as "<name>.refused-N", never followed, and a new folder is
// made; PrivateFolderError when that is not possible.
void ensurePrivateFolder(const QString &path);

// Removes every entry of the folder. Links are removed themselves, never followed, so nothing
// outside the folder is touched; the folder itself must not be a link. A folder directly inside
// it that holds a regular file named keepMarker is kept whole.
void emptyFolderWithoutFollowingLinks(const QString &path, const QByteArray &keepMarker = {});

// Makes the file when missing (empty, 0600) or limits an existing one to its owner, never through
// a link; for files that another library opens by name, such as databases (SQLite gives its
// journal files the mode of the database).
void ensurePrivateFile(const QString &path);

// Limits an open file to its owner (0600), whatever the umask gave it.
void restrictToOwner(QFileDevice &file);

} // namespace halvane
