/*
 * Limits folders and files to the current user, and empties folders without leaving them.
 * ensurePrivateFolder first mends or moves aside what it finds by path, then repeats the check on
 * an open descriptor, so that the object checked is the one changed. Emptying walks down from one
 * open folder, reaching each entry by name relative to its parent's descriptor. Failures surface
 * as PrivateFolderError.
 */
#include "core/util/private_folder.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvane {

namespace {

// Deep enough for any preview tree, shallow enough never to run out of descriptors.
constexpr int maxEmptyDepth = 128;

// Reads errno, so it has to be called straight after the failed system call. The three-argument
// arg() fills all places in one pass, so a "%3" inside a path stays as it is.
QString systemError(const QString &what, const QString &path)
{
    return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

// 022 covers the write bits of group and others: 0755 passes here and is narrowed by the caller,
// 0775 does not pass.
bool isPrivateFolder(const struct stat &info)
{
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 022) == 0;
}

// rename acts on a link itself, not on its target. The lstat test passes over names already taken,
// dangling links included, because rename could replace what is there.
void moveAside(const QString &path)
{
    const QByteArray from = QFile::encodeName(path);
    for (int n = 1; n < 1000; ++n) {
        const QByteArray to = QFile::encodeName(path + QStringLiteral(".refused-%1").arg(n));
        struct stat existing {};
        if (::lstat(to.constData(), &existing) == 0)
            continue;
        if (::rename(from.constData(), to.constData()) == 0)
            return;
        break;
    }
    throw PrivateFolderError(systemError(QStringLiteral("Unable to move aside"), path));
}

// Owns one descriptor and closes it on every way out, exceptions included; copying is off because
// two owners would close the same number twice.
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    { }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

std::vector<QByteArray> entryNames(int folderFd, const QString &shown)
{
    // fdopendir takes over the descriptor it gets and closedir closes it, so a duplicate is handed
    // in and the caller's own stays open for the later calls relative to it.
    const int listFd = ::dup(folderFd);
    DIR *dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        throw PrivateFolderError(systemError(QStringLiteral("Unable to list"), shown));
    }
    // The names are gathered before anything is deleted, because removing entries during readdir
    // could upset the listing.
    std::vector<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// Works depth first, since AT_REMOVEDIR takes only an empty folder. The first failure throws and
// ends the run, with earlier entries already gone.
void emptyAt(int folderFd, const QString &shown, int depth, const QByteArray &keepMarker = {})
{
    if (depth > maxEmptyDepth)
        throw PrivateFolderError(QStringLiteral("Unable to delete %1: nested too deep").arg(shown));
    for (const QByteArray &name : entryNames(folderFd, shown)) {
        const QString entryShown = shown + QLatin1Char('/') + QFile::decodeName(name);
        struct stat info {};
        if (::fstatat(folderFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            throw PrivateFolderError(systemError(QStringLiteral("Unable to delete"), entryShown));
        if (S_ISDIR(info.st_mode)) {
            const Descriptor child(
                ::openat(folderFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (child.get() < 0)
                throw PrivateFolderError(systemError(QStringLiteral("Unable to delete"), entryShown));
            struct stat marker {};
            if (!keepMarker.isEmpty() && ::fstatat(child.get(), keepMarker.constData(), &marker, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISREG(marker.st_mode))
                continue;
            // keepMarker is not handed down, so a marker protects only folders directly inside the
            // starting one; deeper ones go with their parent.
            emptyAt(child.get(), entryShown, depth + 1);
        }
        if (::unlinkat(folderFd, name.constData(), S_ISDIR(info.st_mode) ? AT_REMOVEDIR : 0) != 0)
            throw PrivateFolderError(systemError(QStringLiteral("Unable to delete"), entryShown));
    }
}

} // namespace

PrivateFolderError::PrivateFolderError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{ }

void ensurePrivateFolder(const QString &path)
{
    // cleanPath drops a trailing slash, with which lstat would follow a link and report its
    // target.
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString parent = QFileInfo(clean).path();
    if (!QDir().mkpath(parent))
        throw PrivateFolderError(QStringLiteral("Unable to create folder %1").arg(parent));
    const QByteArray native = QFile::encodeName(clean);

    struct stat info {};
    if (::lstat(native.constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()) {
            // Our own folder from an older start: only its mode needs mending.
            if ((info.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
                throw PrivateFolderError(systemError(QStringLiteral("Unable to protect folder"), clean));
        } else {
            moveAside(clean);
        }
    } else if (errno != ENOENT) {
        throw PrivateFolderError(systemError(QStringLiteral("Unable to check folder"), clean));
    }
    // EEXIST is the normal result for a folder kept above; whatever else may have appeared at the
    // path is judged below.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw PrivateFolderError(systemError(QStringLiteral("Unable to create folder"), clean));

    // Checked once more through the open folder itself, so a swap after the checks above is seen.
    const Descriptor folder(::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0 || ::fstat(folder.get(), &info) != 0 || !isPrivateFolder(info))
        throw PrivateFolderError(QStringLiteral("Folder %1 is not a private folder of this user").arg(clean));
    // The mask takes in setuid, setgid and sticky, so a setgid bit inherited from the parent also
    // leads to fchmod.
    if ((info.st_mode & 07777) != 0700 && ::fchmod(folder.get(), 0700) != 0)
        throw PrivateFolderError(systemError(QStringLiteral("Unable to protect folder"), clean));
}

void emptyFolderWithoutFollowingLinks(const QString &path, const QByteArray &keepMarker)
{
    const Descriptor folder(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0)
        throw PrivateFolderError(systemError(QStringLiteral("Unable to open folder"), path));
    emptyAt(folder.get(), path, 0, keepMarker);
}

void ensurePrivateFile(const QString &path)
{
    // O_CREAT without O_EXCL or O_TRUNC makes a missing file but leaves an existing one's content
    // alone. The umask can only take bits away from 0600, and fchmod below puts them back.
    const Descriptor file(::open(
        QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0)
        throw PrivateFolderError(systemError(QStringLiteral("Unable to open"), path));
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        throw PrivateFolderError(QStringLiteral("File %1 is not a file of this user").arg(path));
    if ((info.st_mode & 07777) != 0600 && ::fchmod(file.get(), 0600) != 0)
        throw PrivateFolderError(systemError(QStringLiteral("Unable to protect file"), path));
}

void restrictToOwner(QFileDevice &file)
{
    // handle() is -1 for a file that is not open, which ends in the error.
    const int fd = file.handle();
    if (fd < 0 || ::fchmod(fd, 0600) != 0)
        throw PrivateFolderError(systemError(QStringLiteral("Unable to protect file"), file.fileName()));
}

} // namespace halvane
